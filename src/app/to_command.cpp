// -to=FILE.atr: the loaded image, changes of earlier commands included, written as a new ATR
// file. What an ATR cannot hold of a copy-protected disk is dropped, and a warning says what.
#include <string>
#include <vector>

#include "app/commands.h"
#include "platform/console.h"
#include "platform/host_files.h"

namespace atr {

namespace {

std::string droppedProtectionText(const DroppedProtection& dropped) {
    std::vector<std::string> parts;
    if (dropped.flawedSectors != 0) {
        parts.push_back(std::to_string(dropped.flawedSectors) + " sector(s) with read errors");
    }
    if (dropped.missingSectors != 0) {
        parts.push_back(std::to_string(dropped.missingSectors) + " missing sector(s)");
    }
    if (dropped.extraCopies != 0) {
        parts.push_back(std::to_string(dropped.extraCopies) + " duplicate sector(s)");
    }
    std::string text = "copy protection dropped, an ATR cannot hold it: ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : ", ") + parts[i];
    return text;
}

}  // namespace

void writeAtrCopy(CommandLine& commandLine, const Command& command) {
    const std::string& name = command.value;
    if (name.empty() || name.back() == '/' || name.back() == '\\') {
        throw AtrError("-to=FILE.atr: the name of the new ATR file is missing");
    }
    const host::Path target = withAtrExtension(command.hostValue);
    const std::string shownTarget = host::displayText(target);
    if (host::nameTaken(target)) throw AtrError("file already exists: " + shownTarget);
    // A disk whose file system is unknown converts as well: the image is read without an engine
    // when no command has opened it (a missing or empty image is handled as everywhere).
    DiskImage unopened;
    if (!commandLine.imageLoaded && !commandLine.imageIsMissingOrEmpty()) {
        unopened.loadFile(commandLine.imagePath);
    } else {
        commandLine.ensureImageOpen(false);
    }
    const DiskImage& image = commandLine.imageLoaded ? commandLine.image : unopened;
    image.saveAsAtr(target);
    writeOut(formatText("Wrote %s: %s\n", shownTarget.c_str(), image.describe().c_str()));
    if (image.protection.any()) {
        writeErr("Warning: " + droppedProtectionText(image.protection) + "\n");
    }
}

}  // namespace atr
