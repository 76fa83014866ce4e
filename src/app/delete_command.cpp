// -d: deletes files and whole directory trees, the deepest entries first.
#include "app/commands.h"
#include "app/image_paths.h"
#include "fs/names.h"
#include "platform/console.h"

namespace atr {

namespace {

// A directory goes with everything below it. The listing is depth first, so walking it
// backwards removes the contents of every subdirectory before the subdirectory itself.
void deleteEntry(FileSystem& fs, const DirEntry& entry) {
    if (!entry.isDirectory) {
        fs.deleteFile(entry);
        return;
    }
    const std::vector<DirEntry> listing = fs.listDirectory(false);
    for (auto record = listing.rbegin(); record != listing.rend(); ++record) {
        if (isBelowImageDirectory(record->path, entry.path)) fs.deleteFile(*record);
    }
    const std::vector<DirEntry> remaining = fs.listDirectory(false);
    if (const DirEntry* directory = findByPath(remaining, entry.path)) fs.deleteFile(*directory);
}

}  // namespace

void deleteFiles(CommandLine& commandLine, const std::string& argument) {
    FileSystem& fs = *commandLine.fileSystem;
    const std::vector<DirEntry> selected =
        findEntries(fs, argument, commandLine.currentDirectory, false);
    if (selected.empty()) {
        commandLine.reportError("file not found: " + argument);
        return;
    }
    for (const DirEntry& chosen : selected) {
        try {
            // An earlier deletion of this argument may have changed the directory.
            const std::vector<DirEntry> listing = fs.listDirectory(false);
            const DirEntry* entry = findByPath(listing, chosen.path);
            if (entry == nullptr) continue;
            deleteEntry(fs, *entry);
            commandLine.modified = true;
            writeOut(
                formatText("delete %s%s\n", entry->path.c_str(), entry->isDirectory ? "\\" : ""));
        } catch (const AtrError& error) {
            commandLine.reportError(chosen.path + ": " + error.what());
        }
    }
}

}  // namespace atr
