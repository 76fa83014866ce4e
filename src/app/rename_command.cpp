// -m: renames one file per pair; the entry stays in its own directory.
#include "app/commands.h"
#include "fs/names.h"
#include "platform/console.h"

namespace atr {

// Exactly one entry must match, because a single new name cannot serve several files. Each refusal
// goes to reportError and returns, leaving the modified flag as it was.
void renameFiles(CommandLine& commandLine, const std::string& oldArgument,
                 const std::string& newArgument) {
    FileSystem& fs = *commandLine.fileSystem;
    const std::vector<DirEntry> selected =
        findEntries(fs, oldArgument, commandLine.currentDirectory, false);
    if (selected.empty()) {
        commandLine.reportError("file not found: " + oldArgument);
        return;
    }
    // A pattern that matches two files ends here, before anything on the disk has been touched.
    if (selected.size() > 1) {
        commandLine.reportError("ambiguous name: " + oldArgument);
        return;
    }
    const DirEntry& entry = selected.front();
    const std::string newName = toAtariName(newArgument, commandLine.settings.keepCase);
    try {
        fs.renameFile(entry, newName);
    } catch (const AtrError& error) {
        commandLine.reportError(error.what());
        return;
    }
    // Reached only when renameFile did not throw, so a failed rename never marks the image as
    // changed.
    commandLine.modified = true;
    writeOut(formatText("rename %s -> %s\n", entry.path.c_str(), newName.c_str()));
}

}  // namespace atr
