#pragma once
// The one record of a run: what the command line asked for, the image and its engine.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "image/disk_image.h"
#include "platform/image_lock.h"
#include "templates/settings.h"

namespace atr {

// One switch: -name[=value] and the file arguments that follow it.
struct Command {
    std::string name;
    std::string value;
    bool hasValue = false;
    std::vector<std::string> files;
};

class CommandLine {
public:
    std::filesystem::path imagePath;
    std::filesystem::path pluginPath;
    bool openSetup = false;
    bool jsonOutput = false;  // -json anywhere on the line: JSON documents for the whole run
    std::vector<Command> commands;
    Settings settings;
    DiskImage image;
    std::unique_ptr<FileSystem> fileSystem;
    bool imageLoaded = false;
    bool changesImage = false;  // a command may change the image: hold its lock
    host::ImageLock imageLock;
    bool modified = false;                   // saved at the end of the run
    std::string currentDirectory;            // in-image directory of -p, normalised
    std::filesystem::path outputDirectory;   // host directory of -o
    std::set<std::string> writtenHostPaths;  // lower-cased, for the letter-case collision rule
    int errorCount = 0;

    // Loads the image and its engine on first need; a missing image is made from the default
    // template only when createIfMissing, an empty file always. A run that changes the image
    // locks it first.
    void ensureImageOpen(bool createIfMissing);
    bool imageIsMissingOrEmpty() const;
    // "Error: text" on standard error; counted, the run goes on.
    void reportError(const std::string& text);
};

// False when a second name follows the image name before any command.
bool parseArguments(CommandLine& commandLine, int argc, char** argv);
// The whole run; returns the exit code 0, 1 or 2.
int runCommandLine(CommandLine& commandLine, int argc, char** argv);

// The path with ".atr" added when its last level has no extension ("game" means "game.atr").
std::filesystem::path withAtrExtension(const std::filesystem::path& path);

// name alone for an empty directory, else directory + separator + name.
std::filesystem::path joinHostPath(const std::filesystem::path& directory,
                                   const std::filesystem::path& name);
// The directory of the running program file; empty when unknown.
std::filesystem::path programDirectory();

}  // namespace atr
