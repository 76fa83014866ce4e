#pragma once
// The one record of a run: what the command line asked for, the image and its engine.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "image/disk_image.h"
#include "platform/host_path.h"
#include "platform/image_lock.h"
#include "templates/settings.h"

namespace atr {

// One switch: -name[=value] and the file arguments that follow it.
// The narrow forms are the text of in-image names and messages; the host forms keep what the
// user typed for host paths (wide on Windows, where the narrow form may have lost characters).
struct Command {
    std::string name{};
    std::string value{};
    bool hasValue = false;
    std::vector<std::string> files{};
    host::Path hostValue{};
    std::vector<host::Path> hostFiles{};
};

class CommandLine {
public:
    host::Path imagePath;
    host::Path pluginPath;
    bool openSetup = false;
    bool jsonOutput = false;  // -json anywhere on the line: JSON documents for the whole run
    std::vector<Command> commands;
    Settings settings;
    DiskImage image;
    std::unique_ptr<FileSystem> fileSystem;
    bool imageLoaded = false;
    bool changesImage = false;  // a command may change the image: hold its lock
    host::ImageLock imageLock;
    bool modified = false;                  // saved at the end of the run
    std::string currentDirectory;           // in-image directory of -p, normalised
    host::Path outputDirectory;             // host directory of -o
    std::set<host::Path> writtenHostPaths;  // lower-cased, for the letter-case collision rule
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
bool parseArguments(CommandLine& commandLine, const std::vector<host::Path>& arguments);
// The whole run; returns the exit code 0, 1 or 2.
int runCommandLine(CommandLine& commandLine, const std::vector<host::Path>& arguments);

// The path with ".atr" added when its last level has no extension ("game" means "game.atr").
host::Path withAtrExtension(const host::Path& path);

// The directory of the running program file; empty when unknown.
host::Path programDirectory();

}  // namespace atr
