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

// The last level of a host path; a trailing separator (as shells complete directory names)
// does not hide the directory's own name.
std::string hostName(const std::string& hostPath) {
    std::string path = hostPath;
    while (path.size() > 1 && host::isPathSeparator(path.back()))
        path.pop_back();
    return host::splitPath(path).name;
}

bool hasWildcard(const std::string& argument) {
    return argument.find_first_of("*?") != std::string::npos;
}

// The host directories being added, outermost first, as the host names them without links.
using EnclosingDirectories = std::vector<std::filesystem::path>;

void addHostPath(CommandLine& commandLine, const std::string& hostPath,
                 const std::string& imageDirectory, EnclosingDirectories& enclosing);

// A link inside an added tree that leads back to a directory being added would repeat it
// without end.
bool leadsBackUp(const std::filesystem::path& identity, const EnclosingDirectories& enclosing) {
    return std::find(enclosing.begin(), enclosing.end(), identity) != enclosing.end();
}

// A host directory becomes an in-image directory (the name without extension) with everything
// in it. Failures here end the run.
void addHostDirectory(CommandLine& commandLine, const std::string& hostPath,
                      const std::string& atariName, const std::string& imageDirectory,
                      EnclosingDirectories& enclosing) {
    FileSystem& fs = *commandLine.fileSystem;
    if (!fs.hasSubdirectories()) {
        commandLine.reportError("directory skipped (" + fs.dosName() +
                                " has no subdirectories): " + hostPath);
        return;
    }
    std::error_code error;
    const std::filesystem::path identity = std::filesystem::canonical(hostPath, error);
    if (!error && leadsBackUp(identity, enclosing)) {
        commandLine.reportError("directory skipped (a link back to a directory above it): " +
                                hostPath);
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
    for (const std::string& item : *items) {
        addHostPath(commandLine, joinHostPath(hostPath, item).native(), inImage, enclosing);
    }
    enclosing.pop_back();
}

void addHostFile(CommandLine& commandLine, const std::string& hostPath,
                 const std::string& atariName, const std::string& imageDirectory) {
    Bytes bytes;
    fileTime time;
    if (!readHostFile(hostPath, bytes, time)) {
        commandLine.reportError("cannot read " + hostPath);
        return;
    }
    try {
        commandLine.fileSystem->writeFile(imageDirectory, atariName, bytes, time);
    } catch (const DiskFullError& error) {
        // A full disk ends the run: the files added so far are not saved either.
        commandLine.reportError(hostPath + ": " + error.what());
        throw;
    } catch (const AtrError& error) {
        commandLine.reportError(hostPath + ": " + error.what());
        return;
    }
    commandLine.modified = true;
    writeOut(formatText("add %s -> %s (%zu bytes)\n", hostPath.c_str(),
                        joinImagePath(imageDirectory, atariName).c_str(), bytes.size()));
}

void addHostPath(CommandLine& commandLine, const std::string& hostPath,
                 const std::string& imageDirectory, EnclosingDirectories& enclosing) {
    const std::string atariName = toAtariName(hostName(hostPath), commandLine.settings.keepCase);
    if (host::isDirectory(hostPath)) {
        addHostDirectory(commandLine, hostPath, atariName, imageDirectory, enclosing);
    } else if (host::exists(hostPath) && !host::isRegularFile(hostPath)) {
        // A pipe would hold the run until something writes to it; a device may never end.
        commandLine.reportError("not a regular file: " + hostPath);
    } else {
        addHostFile(commandLine, hostPath, atariName, imageDirectory);
    }
}

void addTopLevel(CommandLine& commandLine, const std::string& hostPath) {
    EnclosingDirectories enclosing;
    addHostPath(commandLine, hostPath, commandLine.currentDirectory, enclosing);
}

// Files the host wildcard selects; directories that match are passed over.
void addWildcard(CommandLine& commandLine, const std::string& argument) {
    const host::PathSplit split = host::splitPath(argument);
    const std::string& directory = split.parent;
    const std::vector<std::string> matches = host::matchWildcard(directory, split.name);
    if (matches.empty()) {
        commandLine.reportError("file not found: " + argument);
        return;
    }
    for (const std::string& name : matches) {
        const std::string hostPath = joinHostPath(directory, name).native();
        if (!host::isDirectory(hostPath)) addTopLevel(commandLine, hostPath);
    }
}

}  // namespace

void addFiles(CommandLine& commandLine, const std::string& argument) {
    if (hasWildcard(argument)) {
        addWildcard(commandLine, argument);
    } else if (!host::exists(argument)) {
        commandLine.reportError("file not found: " + argument);
    } else {
        addTopLevel(commandLine, argument);
    }
}

}  // namespace atr
