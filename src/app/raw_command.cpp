// -raw: writes the bytes of a host file into consecutive sectors, past the DOS: no directory
// entry, no sector marked used. On a NoDOS disk the loader, the loading screen and the programs
// are protected; on any other disk the write is done with a warning.
#include <algorithm>
#include <cstdint>

#include "app/commands.h"
#include "app/host_steps.h"
#include "fs/boot/nodos_files.h"
#include "fs/factory.h"
#include "platform/console.h"

namespace atr {

namespace {

constexpr std::uint32_t standardNoDosSectors = 720;

// The sector that takes the last of `length` bytes written from firstSector on (sectors 1-3 of
// 256-byte disks hold 128 bytes), or 0 when the disk ends first.
std::uint32_t lastSectorOfWrite(const DiskImage& image, std::uint32_t firstSector,
                                std::uint64_t length) {
    for (std::uint64_t n = firstSector; n <= image.sectorCount; ++n) {
        const std::uint32_t capacity = image.sectorLength(static_cast<std::uint32_t>(n));
        if (length <= capacity) return static_cast<std::uint32_t>(n);
        length -= capacity;
    }
    return 0;
}

// How to make a NoDOS disk that has room for the data; nothing for other disks.
std::string largerDiskHint(const DiskImage& image, bool noDos) {
    if (!noDos) return "";
    if (image.sectorCount == standardNoDosSectors) {
        return " (-x=ed makes a disk with 1040, -x=sectors=N any size)";
    }
    return " (-x=sectors=N makes a larger disk)";
}

// The loader (sectors 1 to B), the loading picture after it and every program stream stay whole.
void refuseNoDosParts(const DiskImage& image, std::uint32_t first, std::uint32_t last) {
    const std::uint32_t bootSectors = image.sector(1)[1];
    const std::uint32_t loaderEnd = noDosFirstDataSector(image) - 1;
    if (loaderEnd >= first) {
        throw AtrError("-raw: sectors 1-" + std::to_string(loaderEnd) + " hold the NoDOS loader" +
                       (bootSectors < loaderEnd ? " and the loading screen" : ""));
    }
    for (const NoDosFile& file : readNoDosFiles(image)) {
        if (file.lastSector < first || file.firstSector > last) continue;
        throw AtrError("-raw: sectors " + std::to_string(first) + "-" + std::to_string(last) +
                       " would overwrite " + file.name + " (sectors " +
                       std::to_string(file.firstSector) + "-" + std::to_string(file.lastSector) +
                       ")");
    }
}

// Each sector of the range is zeroed before its share of the data goes in, so the rest of the
// last sector is zero.
void writeSectors(DiskImage& image, std::uint32_t first, std::uint32_t last, const Bytes& data) {
    std::size_t offset = 0;
    for (std::uint32_t n = first; n <= last; ++n) {
        const auto sector = image.sector(n);
        std::fill(sector.begin(), sector.end(), std::uint8_t{0});
        const std::size_t count =
            std::min<std::size_t>(data.size() - offset, image.sectorLength(n));
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), count, sector.begin());
        offset += count;
    }
}

}  // namespace

void writeRawSectors(CommandLine& commandLine, const host::Path& hostPath,
                     std::uint32_t firstSector) {
    const std::string hostFile = host::displayText(hostPath);
    Bytes data;
    fileTime unused;
    if (!readHostFile(hostPath, data, unused)) throw AtrError("-raw: cannot read " + hostFile);
    if (data.empty()) throw AtrError("-raw: " + hostFile + " is empty");
    DiskImage& image = commandLine.image;
    if (!image.canSave()) throw AtrError("-raw: the image is read only");

    const bool noDos = isNoDosDisk(image);
    const std::uint32_t lastSector = lastSectorOfWrite(image, firstSector, data.size());
    if (firstSector == 0 || lastSector == 0) {
        throw AtrError("-raw: " + hostFile + " (" + std::to_string(data.size()) +
                       " bytes) does not fit from sector " + std::to_string(firstSector) +
                       ", the disk has " + std::to_string(image.sectorCount) + " sectors" +
                       largerDiskHint(image, noDos));
    }
    if (noDos) {
        refuseNoDosParts(image, firstSector, lastSector);
    } else {
        writeErr(formatText(
            "Warning: -raw writes sectors %u-%u directly, the DOS of the disk does not know "
            "about them\n",
            firstSector, lastSector));
    }
    writeSectors(image, firstSector, lastSector, data);
    commandLine.modified = true;
    writeOut(formatText("Wrote %s (%zu bytes) to sectors %u-%u\n", hostFile.c_str(), data.size(),
                        firstSector, lastSector));
}

}  // namespace atr
