// -d: deletes files and whole directory trees, the deepest entries first.
#include <optional>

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
    // Deleting a file marks its own entry in place: every other record keeps its path and its
    // place, so the listing only loses that record. After a directory, deleted with its
    // contents or not, it is made again.
    std::optional<std::vector<DirEntry>> listing;
    for (const DirEntry& chosen : selected) {
        try {
            if (!listing) listing = fs.listDirectory(false);
            const DirEntry* found = findByPath(*listing, chosen.path);
            if (found == nullptr) continue;
            const DirEntry entry = *found;
            if (entry.isDirectory) listing.reset();
            deleteEntry(fs, entry);
            commandLine.modified = true;
            writeOut(
                formatText("delete %s%s\n", entry.path.c_str(), entry.isDirectory ? "\\" : ""));
            if (listing) listing->erase(listing->begin() + (found - listing->data()));
        } catch (const AtrError& error) {
            commandLine.reportError(chosen.path + ": " + error.what());
        }
    }
}

}  // namespace atr
