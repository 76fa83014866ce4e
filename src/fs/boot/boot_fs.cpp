// Virtual files by entryIndex: 0 BOOT.BIN, 1 IMAGE.ATR, 2 + i NoDOS program i, 10 + i tape
// file i, 65536 + i Turbo 2000 file i. Everything is recomputed from the image on each call.
#include "fs/boot/boot_fs.h"

#include <algorithm>

#include "fs/boot/nodos_check.h"
#include "fs/boot/nodos_files.h"
#include "fs/boot/turbo_files.h"
#include "fs/factory.h"

namespace atr {

namespace {

constexpr std::uint32_t bootBinIndex = 0;
constexpr std::uint32_t imageAtrIndex = 1;
// An intro, a menu and ten programs take indices 2 to 13 and so run into the tape range. That
// causes no mix-up because readFile handles NoDOS disks before it looks at tape indices.
constexpr std::uint32_t firstNoDosIndex = 2;
constexpr std::uint32_t firstTapeIndex = 10;
constexpr std::uint32_t firstTurboIndex = 65536;
// Enough for the largest boot record: its sector count is one byte, and 255 x 128 = 32640.
constexpr std::size_t bootSourceLimit = 32768;
constexpr std::size_t bootRecordHeader = 6;  // flag, sector count, load address, init address

// Rounds up to whole 128-byte sectors: 0 bytes give 0, 128 give 1 and 129 give 2.
std::uint32_t sectorsFor(std::size_t size) {
    return static_cast<std::uint32_t>((size + 127) / 128);
}

DirEntry virtualFile(const std::string& name, std::size_t size, std::uint32_t sectorCount,
                     std::uint32_t index) {
    DirEntry entry;
    entry.fileName = name;
    entry.path = name;
    entry.size = static_cast<std::uint32_t>(size);
    entry.sectorCount = sectorCount;
    entry.entryIndex = index;
    return entry;
}

Bytes leadingSectors(const DiskImage& image) {
    Bytes bytes;
    // Sectors are numbered from 1. The limit is tested before a sector is appended, so the result
    // may exceed it by part of a sector.
    for (std::uint32_t n = 1; n <= image.sectorCount && bytes.size() < bootSourceLimit; ++n) {
        const auto sector = image.sector(n);
        bytes.insert(bytes.end(), sector.begin(), sector.end());
    }
    return bytes;
}

// The listing and the list of names already taken both use this, so the two cannot drift apart.
std::string tapeFileName(std::size_t i) {
    return "TAPE" + std::to_string(i + 1) + ".BIN";
}

// The names listed before the Turbo files, which those must not repeat.
std::vector<std::string> namesBeforeTurboFiles(const DiskImage& image, bool hasBootBin) {
    std::vector<std::string> names;
    if (hasBootBin) names.push_back("BOOT.BIN");
    for (std::size_t i = 0; i < image.tapeFiles.size(); ++i)
        names.push_back(tapeFileName(i));
    return names;
}

// Listing and reading both come through here, so the same names are avoided and position i means
// the same Turbo file in both.
std::vector<TurboFile> listedTurboFiles(const DiskImage& image) {
    return turboFiles(image, namesBeforeTurboFiles(image, !bootCode(image).empty()));
}

std::vector<DirEntry> listNoDosDisk(const DiskImage& image) {
    std::vector<DirEntry> entries;
    // The sector count is the one the boot record declares in its byte 1, not one computed from
    // the size.
    entries.push_back(
        virtualFile("BOOT.BIN", bootCode(image).size(), image.sector(1)[1], bootBinIndex));
    const std::vector<NoDosFile> files = readNoDosFiles(image);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const NoDosFile& file = files[i];
        // Both ends count: sectors 10 to 12 make 3. An intro and its menu are cut from one stream
        // and carry the same sector range, so both show the count of the whole stream.
        entries.push_back(virtualFile(file.name, file.contents.size(),
                                      file.lastSector - file.firstSector + 1,
                                      firstNoDosIndex + static_cast<std::uint32_t>(i)));
    }
    return entries;
}

void listTape(const DiskImage& image, std::vector<DirEntry>& entries) {
    for (std::size_t i = 0; i < image.tapeFiles.size(); ++i) {
        const std::size_t size = image.tapeFiles[i].size();
        entries.push_back(virtualFile(tapeFileName(i), size, sectorsFor(size),
                                      firstTapeIndex + static_cast<std::uint32_t>(i)));
    }
    const std::vector<TurboFile> files = listedTurboFiles(image);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::size_t size = files[i].contents.size();
        entries.push_back(virtualFile(files[i].name, size, sectorsFor(size),
                                      firstTurboIndex + static_cast<std::uint32_t>(i)));
        entries.back().isDamaged = files[i].isDamaged;
    }
}

Bytes readNoDosProgram(const DiskImage& image, std::uint32_t index) {
    // Must come before the subtraction below, which is unsigned and would wrap for index 1.
    if (index < firstNoDosIndex) throw AtrError("file not found");
    std::vector<NoDosFile> files = readNoDosFiles(image);
    if (index - firstNoDosIndex >= files.size()) throw AtrError("file not found");
    return std::move(files[index - firstNoDosIndex].contents);
}

}  // namespace

Bytes bootCode(const DiskImage& image) {
    Bytes source;
    if (image.sourceKind == ImageKind::Cas) {
        if (!image.tapeFiles.empty()) source = image.tapeFiles.front();
    } else {
        source = leadingSectors(image);
    }
    // The size test comes first because it guards the read of byte 1, the sector count. A count of
    // zero means there is no boot record.
    if (source.size() <= 5 || source[1] == 0) return {};
    // A count of 3 ends at byte 384, which leaves 378 bytes after the header. A source shorter
    // than its count promises is used as far as it goes.
    const std::size_t end = std::min<std::size_t>(source[1] * std::size_t{128}, source.size());
    if (end <= bootRecordHeader) return {};
    return Bytes(source.begin() + bootRecordHeader, source.begin() + end);
}

std::string BootFs::dosName() const {
    if (isNoDosDisk(*image)) return noDosName(*image);
    if (image->sourceKind == ImageKind::Cas) {
        return image->turboBlocks.empty() ? "Cassette tape" : "Cassette tape (Turbo 2000)";
    }
    return "No file system (boot disk)";
}

// The flag for deleted files is ignored, as virtual files have no deleted state. A NoDOS disk gets
// its own listing and does not show IMAGE.ATR.
std::vector<DirEntry> BootFs::listDirectory(bool) const {
    if (isNoDosDisk(*image)) return listNoDosDisk(*image);
    std::vector<DirEntry> entries;
    const Bytes boot = bootCode(*image);
    if (!boot.empty()) {
        entries.push_back(virtualFile("BOOT.BIN", boot.size(), sectorsFor(boot.size()), 0));
    }
    if (image->sourceKind == ImageKind::Cas) {
        listTape(*image, entries);
    } else {
        // The size includes the ATR header, since reading this entry returns the image through
        // toBytes and not just its sector data.
        const std::size_t size = DiskImage::headerSize + image->data.size();
        entries.push_back(virtualFile("IMAGE.ATR", size, sectorsFor(size), imageAtrIndex));
    }
    return entries;
}

std::vector<Finding> BootFs::checkConsistency() const {
    if (isNoDosDisk(*image)) return noDosFindings(*image);
    return ReadOnlyFs::checkConsistency();
}

Bytes BootFs::readFile(const DirEntry& entry) const {
    const std::uint32_t index = entry.entryIndex;
    // Index 0 means the boot code on all image kinds, so it is settled before they are told apart.
    if (index == bootBinIndex) return bootCode(*image);
    if (isNoDosDisk(*image)) return readNoDosProgram(*image, index);
    const bool isTape = image->sourceKind == ImageKind::Cas;
    if (index == imageAtrIndex && !isTape) return image->toBytes();
    // Tested before the tape range, because a Turbo index is also at or above firstTapeIndex. An
    // index beyond its list falls through to the error at the end.
    if (index >= firstTurboIndex) {
        std::vector<TurboFile> files = listedTurboFiles(*image);
        if (index - firstTurboIndex < files.size()) {
            return std::move(files[index - firstTurboIndex].contents);
        }
    } else if (index >= firstTapeIndex && index - firstTapeIndex < image->tapeFiles.size()) {
        return image->tapeFiles[index - firstTapeIndex];
    }
    throw AtrError("file not found");
}

}  // namespace atr
