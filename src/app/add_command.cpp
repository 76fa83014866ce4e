// -a: host files, host wildcards and whole host directory trees into the image.
#include <algorithm>

#include "app/commands.h"
#include "app/host_steps.h"
#include "app/image_paths.h"
#include "fs/names.h"
#include "platform/console.h"
#include "platform/host_files.h"
#include "platform/host_path.h"

namespace atr {

namespace {

// The host directories being added, outermost first, as the host names them without links.
using EnclosingDirectories = std::vector<std::filesystem::path>;

void addHostPath(CommandLine& commandLine, const host::Path& hostPath,
                 const std::string& imageDirectory, EnclosingDirectories& enclosing);

// A link inside an added tree that leads back to a directory being added would repeat it
// without end.
bool leadsBackUp(const std::filesystem::path& identity, const EnclosingDirectories& enclosing) {
    return std::find(enclosing.begin(), enclosing.end(), identity) != enclosing.end();
}

// A host directory becomes an in-image directory (the name without extension) with everything
// in it. Failures here end the run.
void addHostDirectory(CommandLine& commandLine, const host::Path& hostPath,
                      const std::string& atariName, const std::string& imageDirectory,
                      EnclosingDirectories& enclosing) {
    FileSystem& fs = *commandLine.fileSystem;
    if (!fs.hasSubdirectories()) {
        commandLine.reportError("directory skipped (" + fs.dosName() +
                                " has no subdirectories): " + host::displayText(hostPath));
        return;
    }
    std::error_code error;
    const std::filesystem::path identity = std::filesystem::canonical(hostPath, error);
    if (!error && leadsBackUp(identity, enclosing)) {
        commandLine.reportError("directory skipped (a link back to a directory above it): " +
                                host::displayText(hostPath));
        return;
    }
    const std::string directoryName = atariName.substr(0, atariName.find('.'));
    fs.makeDirectory(imageDirectory, directoryName, host::currentLocalTime());
    commandLine.modified = true;
    const std::string inImage = joinImagePath(imageDirectory, directoryName);
    writeOut(formatText("mkdir %s\n", inImage.c_str()));
    const auto items = host::listDirectory(hostPath);
    if (!items) return;
    enclosing.push_back(identity);
    for (const host::Path& item : *items) {
        addHostPath(commandLine, host::joinHostPath(hostPath, item), inImage, enclosing);
    }
    enclosing.pop_back();
}

void addHostFile(CommandLine& commandLine, const host::Path& hostPath, const std::string& atariName,
                 const std::string& imageDirectory) {
    const std::string shownPath = host::displayText(hostPath);
    Bytes bytes;
    fileTime time;
    if (!readHostFile(hostPath, bytes, time)) {
        commandLine.reportError("cannot read " + shownPath);
        return;
    }
    try {
        commandLine.fileSystem->writeFile(imageDirectory, atariName, bytes, time);
    } catch (const DiskFullError& error) {
        // A full disk ends the run: the files added so far are not saved either.
        commandLine.reportError(shownPath + ": " + error.what());
        throw;
    } catch (const AtrError& error) {
        commandLine.reportError(shownPath + ": " + error.what());
        return;
    }
    commandLine.modified = true;
    writeOut(formatText("add %s -> %s (%zu bytes)\n", shownPath.c_str(),
                        joinImagePath(imageDirectory, atariName).c_str(), bytes.size()));
}

void addHostPath(CommandLine& commandLine, const host::Path& hostPath,
                 const std::string& imageDirectory, EnclosingDirectories& enclosing) {
    const std::string atariName =
        toAtariName(host::displayText(host::lastLevel(hostPath)), commandLine.settings.keepCase);
    if (host::isDirectory(hostPath)) {
        addHostDirectory(commandLine, hostPath, atariName, imageDirectory, enclosing);
    } else if (host::exists(hostPath) && !host::isRegularFile(hostPath)) {
        // A pipe would hold the run until something writes to it; a device may never end.
        commandLine.reportError("not a regular file: " + host::displayText(hostPath));
    } else {
        addHostFile(commandLine, hostPath, atariName, imageDirectory);
    }
}

void addTopLevel(CommandLine& commandLine, const host::Path& hostPath) {
    EnclosingDirectories enclosing;
    addHostPath(commandLine, hostPath, commandLine.currentDirectory, enclosing);
}

// Files the host wildcard selects; directories that match are passed over.
void addWildcard(CommandLine& commandLine, const host::Path& argument) {
    const host::PathSplit split = host::splitPath(argument);
    const std::vector<host::Path> matches = host::matchWildcard(split.parent, split.name);
    if (matches.empty()) {
        commandLine.reportError("file not found: " + host::displayText(argument));
        return;
    }
    for (const host::Path& name : matches) {
        const host::Path hostPath = host::joinHostPath(split.parent, name);
        if (!host::isDirectory(hostPath)) addTopLevel(commandLine, hostPath);
    }
}

}  // namespace

void addFiles(CommandLine& commandLine, const host::Path& argument) {
    if (host::hasWildcard(argument)) {
        addWildcard(commandLine, argument);
    } else if (!host::exists(argument)) {
        commandLine.reportError("file not found: " + host::displayText(argument));
    } else {
        addTopLevel(commandLine, argument);
    }
}

}  // namespace atr
