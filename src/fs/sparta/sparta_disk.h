#pragma once
// The SpartaDOS structures of one disk image: boot fields, bitmap, sector maps and directories.
// It keeps only the image pointer and the geometry; every call rereads the sectors it needs.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fs/sparta/sparta_layout.h"
#include "image/bytes.h"
#include "image/disk_image.h"

namespace atr::sparta {

using SectorList = std::vector<std::uint32_t>;

// A directory's length as its header gives it, and the bytes its sector map holds.
struct DirectoryLength {
    std::uint32_t declared;
    std::uint32_t held;
};

class SpartaDisk {
public:
    explicit SpartaDisk(DiskImage& image);

    std::uint32_t sectorCount() const { return sectorCount_; }
    std::uint32_t sectorSize() const { return sectorSize_; }
    // Data sector numbers one map sector holds: 62 at 128 bytes, 126 at 256.
    std::uint32_t entriesPerMap() const { return (sectorSize_ - 4) / 2; }

    std::uint8_t version() const;
    // The boot sectors: three, or one where the header says a 512-byte sector holds the whole
    // boot (SpartaDOS X keeps its bitmap and root directory in sectors 2 and 3 then).
    std::uint32_t bootSectorCount() const;
    std::uint32_t rootMap() const;
    std::uint32_t storedFreeCount() const;
    std::uint32_t dosFileMap() const;
    void setDosFileMap(std::uint32_t firstMap);
    std::string volumeName() const;

    // Boot sector +16 and +15: the first bitmap sector and the number of them.
    std::pair<std::uint32_t, std::uint32_t> bitmapLocation() const;
    // The map sector that follows map m in its chain, 0 at the end.
    std::uint32_t nextMap(std::uint32_t m) const;
    // The map sectors of a chain; "damaged sector map" when it leaves the disk or loops.
    SectorList mapChain(std::uint32_t firstMap) const;
    // The data sectors of a chain's maps in file order, without trailing zeros.
    SectorList dataSectors(std::uint32_t firstMap) const;
    SectorList dataSectorsOf(const SectorList& chain) const;
    Bytes readData(std::uint32_t firstMap, std::uint32_t length) const;
    Bytes readSectors(const SectorList& data, std::uint32_t length) const;
    // A directory's whole contents, header included; "damaged directory" when unreadable.
    Bytes readDirectory(std::uint32_t firstMap) const;
    Bytes readDirectorySectors(const SectorList& data) const;
    // "damaged directory" when the header is missing or its length impossible.
    DirectoryLength directoryLength(std::uint32_t firstMap) const;
    DirectoryLength directoryLength(const SectorList& data) const;
    // readDirectory for a directory about to change: one whose maps or sectors reach into the
    // boot sectors or off the disk, or that has a hole, is refused before anything is written,
    // so that its rewrite can never land on sectors 1-3 and never needs a new sector.
    Bytes readWritableDirectory(std::uint32_t firstMap) const;

    // Bitmap (sparta_bitmap.cpp).
    bool isFree(std::uint32_t n) const;
    // Whether the bitmap has a bit for sector n.
    bool isMapped(std::uint32_t n) const;
    // Calls visit(n) for every sector from 1 to the last that the bitmap calls free, in order,
    // a bitmap byte at a time, with the same bounds as isFree.
    template <typename Visit>
    void forEachFreeSector(Visit&& visit) const;
    void markFree(std::uint32_t n);
    void markUsed(std::uint32_t n);
    // The lowest free sectors from 4 up, marked used; "disk full" (nothing marked) if too few.
    SectorList allocate(std::uint32_t count);
    void recountFree();
    // The free sectors the bitmap holds, as recountFree stores them.
    std::uint32_t countedFree() const;

    // Writing (sparta_store.cpp).
    void writeMapChain(std::uint32_t firstMap, const SectorList& data);
    void writeDirectory(std::uint32_t firstMap, Bytes directory);
    void addEntry(std::uint32_t directoryMap, const Bytes& entry);
    void zeroSector(std::uint32_t n);
    // Copies bytes from `offset` of `source` into sector n after zeroing it.
    void fillSector(std::uint32_t n, const Bytes& source, std::size_t offset);

private:
    // Sector bytes for reading; only changes go through image_->sector, which copies the
    // sector for the checkpoint of the image.
    std::span<const std::uint8_t> readSector(std::uint32_t n) const {
        return std::as_const(*image_).sector(n);
    }
    std::span<const std::uint8_t> boot() const { return readSector(1); }
    struct BitPosition {
        std::uint32_t sector;
        std::uint32_t offset;
        std::uint8_t mask;
    };
    // Where sector n's bit lies, or nothing when it is outside the bitmap.
    std::optional<BitPosition> bitPosition(std::uint32_t n) const;
    // The free sectors from `first` to `last`, at most `wanted` of them.
    SectorList freeSectorsFrom(std::uint32_t first, std::uint32_t last, std::uint32_t wanted) const;

    DiskImage* image_;
    std::uint32_t sectorCount_;
    std::uint32_t sectorSize_;
};

template <typename Visit>
void SpartaDisk::forEachFreeSector(Visit&& visit) const {
    const auto [firstBitmap, bitmapCount] = bitmapLocation();
    for (std::uint32_t i = 0; i < bitmapCount; ++i) {
        const std::uint32_t bitmapSector = firstBitmap + i;
        if (bitmapSector == 0 || bitmapSector > sectorCount_) continue;
        const auto bytes = readSector(bitmapSector);
        const std::uint64_t first = std::uint64_t{i} * sectorSize_ * 8;
        for (std::size_t j = 0; j < bytes.size() && first + j * 8 <= sectorCount_; ++j) {
            for (std::uint32_t bit = 0; bytes[j] >> bit != 0; ++bit) {
                const std::uint64_t n = first + j * 8 + 7 - bit;
                if ((bytes[j] >> bit & 1u) && n != 0 && n <= sectorCount_) {
                    visit(static_cast<std::uint32_t>(n));
                }
            }
        }
    }
}

// Number of entry slots after the header, up to the first status byte 0 or the end.
std::uint32_t entrySlots(const Bytes& directory);
// Offset of entry slot i (1 = the first entry after the header).
inline std::size_t entryOffset(std::uint32_t index) {
    return std::size_t{index} * entrySize;
}
// Offset at which a new entry goes: after the last used slot.
std::size_t newEntryOffset(const Bytes& directory);

}  // namespace atr::sparta
