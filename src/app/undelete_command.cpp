// -u: brings deleted files back where the engine can still follow them.
#include "app/commands.h"
#include "fs/names.h"
#include "platform/console.h"

namespace atr {

// No match is one error for the whole argument; after that each selected entry succeeds or fails
// by itself.
void undeleteFiles(CommandLine& commandLine, const std::string& argument) {
    FileSystem& fs = *commandLine.fileSystem;
    const std::vector<DirEntry> selected =
        findEntries(fs, argument, commandLine.currentDirectory, true);
    if (selected.empty()) {
        commandLine.reportError("deleted file not found: " + argument);
        return;
    }
    for (const DirEntry& entry : selected) {
        // The try block sits inside the loop so that one unrecoverable file does not stop the
        // rest: with three matches and a failure on the second, the third is still attempted.
        try {
            fs.undeleteFile(entry);
            // Set after each success, so one restored file is enough to mark the image as changed.
            commandLine.modified = true;
            writeOut(formatText("undelete %s\n", entry.path.c_str()));
        } catch (const AtrError& error) {
            commandLine.reportError(entry.path + ": " + error.what());
        }
    }
}

}  // namespace atr
