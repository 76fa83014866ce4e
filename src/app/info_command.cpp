// -i: image format, DOS, volume, autorun convention and free space; with -json as one JSON
// document.
#include <cstdint>

#include "app/commands.h"
#include "app/json_document.h"
#include "platform/console.h"

namespace atr {

namespace {

// A tape counts with its CAS file; every disk with its size as an ATR file.
std::uint64_t imageFileSize(const DiskImage& image) {
    if (image.sourceKind == ImageKind::Cas) return image.tapeLength;
    return image.data.size() + DiskImage::headerSize;
}

}  // namespace

void showDiskInformation(CommandLine& commandLine) {
    if (commandLine.jsonOutput) {
        Json document = diskDocument(commandLine, "-i");
        document["fileBytes"] = imageFileSize(commandLine.image);
        writeOut(documentText(document));
        return;
    }
    const FileSystem& fs = *commandLine.fileSystem;
    std::string text =
        formatText("Image  : %s\n", host::displayText(commandLine.imagePath).c_str());
    text += formatText("Format : %s, %zu bytes\n", commandLine.image.describe().c_str(),
                       static_cast<std::size_t>(imageFileSize(commandLine.image)));
    text +=
        formatText("DOS    : %s%s\n", fs.dosName().c_str(), fs.isReadOnly() ? " (read-only)" : "");
    const std::string volume = fs.volumeName();
    if (!volume.empty()) text += formatText("Volume : %s\n", volume.c_str());
    const std::string& autorun = fs.autorunExtension;
    if (!autorun.empty()) {
        text += formatText("Autorun: *.%s0 - *.%s9\n", autorun.c_str(), autorun.c_str());
    }
    const std::uint32_t freeSectors = fs.freeSectors();
    text += formatText("Free   : %u sectors (%u bytes)\n", freeSectors,
                       static_cast<std::uint32_t>(freeSectors * fs.bytesPerDataSector()));
    writeOut(text);
}

}  // namespace atr
