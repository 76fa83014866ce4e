/*
 * Follows SpartaDOS sector maps from a first map sector to the bytes they describe. mapChain
 * collects and checks the map sectors, dataSectorsOf turns their entries into a list of data
 * sectors, and readSectors copies those into one buffer. Directories take the same path, but their
 * length comes from their own header through directoryLength. readWritableDirectory adds stricter
 * checks for a directory that is to be rewritten. Damage is reported by throwing AtrError.
 */
#include "fs/sparta/sparta_disk.h"

#include <algorithm>
#include <unordered_set>

#include "fs/atr_error.h"
#include "fs/sparta/sparta_layout.h"

namespace atr::sparta {

SpartaDisk::SpartaDisk(DiskImage& image)
    : image_(&image), sectorCount_(image.sectorCount), sectorSize_(image.sectorSize) {}

std::uint8_t SpartaDisk::version() const {
    return boot()[bootVersion];
}

std::uint32_t SpartaDisk::bootSectorCount() const {
    constexpr std::uint32_t bootHeaderCount = 1;  // +1: how many sectors the boot loads
    constexpr std::uint32_t largeSectorSize = 512;
    const bool oneLargeSector = sectorSize_ == largeSectorSize && boot()[bootHeaderCount] == 1;
    return oneLargeSector ? 1 : firstAllocatableSector - 1;
}

std::uint32_t SpartaDisk::rootMap() const {
    return le16(boot().data() + bootRootMap);
}

std::uint32_t SpartaDisk::storedFreeCount() const {
    return le16(boot().data() + bootFreeCount);
}

std::uint32_t SpartaDisk::dosFileMap() const {
    return le16(boot().data() + bootDosFileMap);
}

void SpartaDisk::setDosFileMap(std::uint32_t firstMap) {
    // Goes through the non-const image, since boot() gives read-only bytes.
    putLe16(image_->sector(1).data() + bootDosFileMap, firstMap);
}

std::string SpartaDisk::volumeName() const {
    const auto field = boot().subspan(bootVolumeName, 8);
    std::string name(field.begin(), field.end());
    // Only the padding at the end goes; spaces inside the name stay, and a field of eight blanks
    // gives an empty name.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
        name.pop_back();
    return name;
}

std::pair<std::uint32_t, std::uint32_t> SpartaDisk::bitmapLocation() const {
    return {le16(boot().data() + bootFirstBitmap), boot()[bootBitmapCount]};
}

std::uint32_t SpartaDisk::nextMap(std::uint32_t m) const {
    // The range of m is not checked here; mapChain tests each number before it follows the link.
    return le16(readSector(m).data() + mapNext);
}

SectorList SpartaDisk::mapChain(std::uint32_t firstMap) const {
    SectorList chain;
    std::unordered_set<std::uint32_t> visited;
    // Each pass adds a new sector of the disk, so the walk ends after at most N steps.
    for (std::uint32_t m = firstMap; m != 0; m = nextMap(m)) {
        // insert reports false for a number already seen, so a chain 5, 9, 5 throws on its third
        // step. A firstMap of 0 never gets here and gives an empty chain.
        if (m > sectorCount_ || !visited.insert(m).second) throw AtrError("damaged sector map");
        chain.push_back(m);
    }
    return chain;
}

SectorList SpartaDisk::dataSectorsOf(const SectorList& chain) const {
    SectorList data;
    std::size_t zerosPending = 0;  // trailing zeros are dropped, so they are only counted
    for (const std::uint32_t m : chain) {
        const auto map = readSector(m);
        // The bound follows the bytes really returned, so a short sector yields fewer entries
        // instead of a read past its end.
        for (std::size_t offset = mapFirstEntry; offset + 1 < map.size(); offset += 2) {
            const std::uint32_t sector = le16(map.data() + offset);
            if (sector == 0) {
                ++zerosPending;
                continue;
            }
            // Zeros between sectors are holes and must keep their place, because readSectors takes
            // position i as file offset i * sectorSize_. Entries 7, 0, 0, 9, 0 become 7, 0, 0, 9.
            data.insert(data.end(), zerosPending, 0);
            zerosPending = 0;
            data.push_back(sector);
        }
    }
    return data;
}

SectorList SpartaDisk::dataSectors(std::uint32_t firstMap) const {
    return dataSectorsOf(mapChain(firstMap));
}

Bytes SpartaDisk::readData(std::uint32_t firstMap, std::uint32_t length) const {
    return readSectors(dataSectors(firstMap), length);
}

Bytes SpartaDisk::readSectors(const SectorList& data, std::uint32_t length) const {
    // Starting from zeros lets holes, and the part a short sector does not fill, be skipped
    // without a write.
    Bytes contents(length, 0);
    // At 128 bytes a sector, a length of 300 takes three passes, the last copying 300 - 256 = 44
    // bytes. Length 0 reads no sector, even with an empty list.
    for (std::size_t i = 0; i * sectorSize_ < length; ++i) {
        if (i >= data.size()) throw AtrError("file is shorter than its directory entry");
        if (data[i] == 0) continue;  // a hole reads as zeros
        if (data[i] > sectorCount_) throw AtrError("damaged sector map");
        const auto bytes = readSector(data[i]);
        const std::size_t start = i * sectorSize_;
        // Sectors 1-3 of a 256-byte disk are short; a map naming them gives what they hold.
        const std::size_t count =
            std::min<std::size_t>({sectorSize_, length - start, bytes.size()});
        std::copy_n(bytes.begin(), count, contents.begin() + static_cast<std::ptrdiff_t>(start));
    }
    return contents;
}

Bytes SpartaDisk::readDirectory(std::uint32_t firstMap) const {
    return readDirectorySectors(dataSectors(firstMap));
}

DirectoryLength SpartaDisk::directoryLength(const SectorList& data) const {
    // The header sits at the start of the first data sector, so a hole or a number off the disk
    // there leaves no length to read.
    if (data.empty() || data[0] == 0 || data[0] > sectorCount_) throw AtrError("damaged directory");
    const std::uint32_t length = le24(readSector(data[0]).data() + entrySize24);
    // The length counts the header itself, so even an empty directory has entrySize bytes.
    if (length < entrySize || length > maxDirectoryLength) throw AtrError("damaged directory");
    // The product is capped before it is narrowed to 32 bits.
    const auto held = static_cast<std::uint32_t>(
        std::min<std::size_t>(data.size() * std::size_t{sectorSize_}, maxDirectoryLength));
    return {length, held};
}

// Some disks carry a directory header that claims more bytes than the directory's map holds.
// The entries still end with their end mark inside the sectors the map gives, so the directory
// is read up to that mark; without one there, entries would be missing and it stays unreadable.
Bytes SpartaDisk::readDirectorySectors(const SectorList& data) const {
    const DirectoryLength length = directoryLength(data);
    if (length.declared <= length.held) return readSectors(data, length.declared);
    Bytes directory = readSectors(data, length.held);
    const std::size_t end = newEntryOffset(directory);
    // The slot at end fails to fit exactly when entrySlots ran out of bytes without meeting a
    // status of 0. Reading the declared length then throws: with 256 bytes held and 400 declared,
    // the third 128-byte sector is asked for and missing.
    if (end + entrySize > directory.size()) return readSectors(data, length.declared);
    // Keeps the header and the used slots; the end mark itself is cut off.
    directory.resize(end);
    return directory;
}

DirectoryLength SpartaDisk::directoryLength(std::uint32_t firstMap) const {
    return directoryLength(dataSectors(firstMap));
}

Bytes SpartaDisk::readWritableDirectory(std::uint32_t firstMap) const {
    const SectorList chain = mapChain(firstMap);
    // Zero is let through here because it means a hole, which is judged further down by its
    // position.
    const auto inBootArea = [](std::uint32_t n) { return n != 0 && n < firstAllocatableSector; };
    if (std::any_of(chain.begin(), chain.end(), inBootArea)) throw AtrError("damaged sector map");
    const SectorList data = dataSectorsOf(chain);
    const auto offDisk = [this](std::uint32_t n) { return n > sectorCount_; };
    // Covers every listed sector, including those past the directory's length.
    if (std::any_of(data.begin(), data.end(), inBootArea) ||
        std::any_of(data.begin(), data.end(), offDisk)) {
        throw AtrError("damaged directory");
    }
    Bytes directory = readDirectorySectors(data);
    // Rounds up: 300 bytes in 128-byte sectors use (300 + 127) / 128 = 3. This cannot exceed
    // data.size(), as readDirectorySectors has already thrown if the list was too short.
    const std::size_t used = (directory.size() + sectorSize_ - 1) / sectorSize_;
    // A hole counts only within the used sectors; one beyond the directory's length is accepted.
    if (std::find(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(used), 0) !=
        data.begin() + static_cast<std::ptrdiff_t>(used)) {
        throw AtrError("damaged directory");
    }
    return directory;
}

std::uint32_t entrySlots(const Bytes& directory) {
    std::uint32_t slots = 0;
    // Slot slots + 1 ends where slot slots + 2 begins, so the size test must come before the
    // status is read. With 69 bytes and 23-byte entries, at most two slots follow the header; a
    // partial slot is not counted.
    while (entryOffset(slots + 2) <= directory.size() &&
           directory[entryOffset(slots + 1) + entryStatus] != 0) {
        ++slots;
    }
    return slots;
}

std::size_t newEntryOffset(const Bytes& directory) {
    // The result can equal or pass the end of the buffer, as with a directory of only a header, so
    // check it before reading there.
    return entryOffset(entrySlots(directory) + 1);
}

}  // namespace atr::sparta
