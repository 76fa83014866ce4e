// -e / -E: copies files and whole directories out of the image into the -o directory.
#include <optional>

#include "app/commands.h"
#include "app/extract_paths.h"
#include "app/host_steps.h"
#include "app/image_paths.h"
#include "fs/names.h"
#include "platform/console.h"
#include "platform/host_path.h"
#include "platform/output_tree.h"

namespace atr {

namespace {

host::Path claimWithWarning(CommandLine& commandLine, const DirEntry& entry,
                            const host::Path& hostPath) {
    const host::Path claimed = claimHostPath(commandLine.writtenHostPaths, hostPath);
    if (claimed != hostPath) {
        writeErr(formatText("Warning: %s differs only in letter case, saved as %s\n",
                            entry.path.c_str(), host::displayText(claimed).c_str()));
    }
    return claimed;
}

std::optional<fileTime> entryDate(const DirEntry& entry) {
    if (!entry.time.hasDate()) return std::nullopt;
    return entry.time;
}

// Writes a file below the output directory, never through a link that lies there.
void writeBelowOutput(const CommandLine& commandLine, const std::vector<host::Path>& levels,
                      const host::Path& hostPath, const Bytes& bytes, const DirEntry& entry) {
    const host::Path& output = commandLine.outputDirectory;
    const host::TreeOutcome outcome = host::writeFileBelow(output, levels, bytes, entryDate(entry));
    if (outcome.kind == host::TreeOutcome::Kind::Done) return;
    std::string message = "cannot write " + host::displayText(hostPath);
    if (outcome.kind == host::TreeOutcome::Kind::Link) {
        message += ": " + host::displayText(joinHostLevels(output, levels, outcome.level + 1)) +
                   " is a link";
    }
    throw AtrError(message);
}

// Writes one entry below the output directory: a directory is created, a file written with
// its date.
void extractEntry(CommandLine& commandLine, const DirEntry& entry, const std::string& baseDirectory,
                  bool labelDeleted) {
    std::vector<host::Path> levels = extractionLevels(entry.path, baseDirectory);
    createHostDirectories(commandLine.outputDirectory);
    if (entry.isDirectory) {
        // A level that cannot be made shows up at the first file written into it.
        host::createDirectoriesBelow(commandLine.outputDirectory, levels);
        return;
    }
    const host::Path hostPath = claimWithWarning(
        commandLine, entry,
        extractionHostPath(commandLine.outputDirectory, entry.path, baseDirectory));
    if (!levels.empty()) levels.back() = host::splitPath(hostPath).name;
    const Bytes bytes = commandLine.fileSystem->readFile(entry);
    writeBelowOutput(commandLine, levels, hostPath, bytes, entry);
    writeOut(formatText("extract%s %s -> %s (%zu bytes)\n", labelDeleted ? " deleted" : "",
                        entry.path.c_str(), host::displayText(hostPath).c_str(), bytes.size()));
}

// A selected directory brings everything below it; the listing is depth first, so every
// subdirectory is created before its contents.
void extractContents(CommandLine& commandLine, const DirEntry& directory,
                     const std::string& baseDirectory) {
    for (const DirEntry& child : commandLine.fileSystem->listDirectory(false)) {
        if (isBelowImageDirectory(child.path, directory.path)) {
            extractEntry(commandLine, child, baseDirectory, false);
        }
    }
}

}  // namespace

void extractFiles(CommandLine& commandLine, const std::string& pattern, bool deleted) {
    const std::vector<DirEntry> selected =
        findEntries(*commandLine.fileSystem, pattern, commandLine.currentDirectory, deleted);
    if (selected.empty()) {
        commandLine.reportError("file not found: " + pattern);
        return;
    }
    for (const DirEntry& entry : selected) {
        try {
            const std::string baseDirectory = parentImagePath(entry.path);
            extractEntry(commandLine, entry, baseDirectory, deleted);
            if (entry.isDirectory) extractContents(commandLine, entry, baseDirectory);
        } catch (const AtrError& error) {
            commandLine.reportError(entry.path + ": " + error.what());
        }
    }
}

}  // namespace atr
