// The free-sector bitmap: sector n's bit is byte n / 8 across the bitmap sectors, mask
// 0x80 >> (n % 8); a set bit means free.
#include <algorithm>
#include <bit>

#include "fs/atr_error.h"
#include "fs/sparta/sparta_disk.h"
#include "fs/sparta/sparta_layout.h"

namespace atr::sparta {

std::optional<SpartaDisk::BitPosition> SpartaDisk::bitPosition(std::uint32_t n) const {
    const auto fields = boot();
    const std::uint32_t byteIndex = n / 8;
    const std::uint32_t bitmapIndex = byteIndex / sectorSize_;
    if (bitmapIndex >= fields[bootBitmapCount]) return std::nullopt;
    const std::uint32_t bitmapSector = le16(fields.data() + bootFirstBitmap) + bitmapIndex;
    if (bitmapSector == 0 || bitmapSector > sectorCount_) return std::nullopt;
    const std::uint32_t offset = byteIndex % sectorSize_;
    // A bitmap that starts in a short boot sector of a 256-byte disk ends early.
    if (offset >= image_->sectorLength(bitmapSector)) return std::nullopt;
    return BitPosition{bitmapSector, offset, static_cast<std::uint8_t>(0x80u >> (n % 8))};
}

bool SpartaDisk::isFree(std::uint32_t n) const {
    const auto bit = bitPosition(n);
    return bit && (readSector(bit->sector)[bit->offset] & bit->mask) != 0;
}

void SpartaDisk::markFree(std::uint32_t n) {
    if (const auto bit = bitPosition(n)) image_->sector(bit->sector)[bit->offset] |= bit->mask;
}

void SpartaDisk::markUsed(std::uint32_t n) {
    if (const auto bit = bitPosition(n)) {
        image_->sector(bit->sector)[bit->offset] &= static_cast<std::uint8_t>(~bit->mask);
    }
}

// A full disk has long runs of used sectors: a bitmap byte of zeros passes over eight at once.
// Sectors of one bitmap byte share its position, so one without a bit skips the byte as well.
SectorList SpartaDisk::freeSectorsFrom(std::uint32_t first, std::uint32_t last,
                                       std::uint32_t wanted) const {
    SectorList found;
    for (std::uint32_t n = first; n <= last && found.size() < wanted;) {
        const auto bit = bitPosition(n);
        const std::uint8_t byte = bit ? readSector(bit->sector)[bit->offset] : 0;
        if (byte == 0) {
            n = (n | 7u) + 1;
            continue;
        }
        if ((byte & bit->mask) != 0) found.push_back(n);
        ++n;
    }
    return found;
}

SectorList SpartaDisk::allocate(std::uint32_t count) {
    const SectorList found = freeSectorsFrom(firstAllocatableSector,
                                             std::min(sectorCount_, highestMappableSector), count);
    if (found.size() < count) throw DiskFullError();
    for (const std::uint32_t n : found)
        markUsed(n);
    return found;
}

bool SpartaDisk::isMapped(std::uint32_t n) const {
    return bitPosition(n).has_value();
}

// Counts the set bits of sectors 0 to N, bitmap sector by bitmap sector, with the same bounds
// as isFree.
std::uint32_t SpartaDisk::countedFree() const {
    const auto fields = boot();
    const std::uint32_t firstBitmap = le16(fields.data() + bootFirstBitmap);
    const std::uint32_t bitsPerSector = sectorSize_ * 8;
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < fields[bootBitmapCount]; ++i) {
        const std::uint32_t bitmapSector = firstBitmap + i;
        if (bitmapSector == 0 || bitmapSector > sectorCount_) continue;
        const auto bytes = readSector(bitmapSector);
        const std::uint64_t first = std::uint64_t{i} * bitsPerSector;
        // Whole bytes while all their sectors are on the disk, then bit by bit.
        std::uint32_t bit = 0;
        for (; bit + 8 <= bytes.size() * 8 && first + bit + 7 <= sectorCount_; bit += 8)
            count = static_cast<std::uint16_t>(count + std::popcount(bytes[bit / 8]));
        for (; bit < bytes.size() * 8 && first + bit <= sectorCount_; ++bit) {
            if (bytes[bit / 8] & (0x80u >> (bit % 8))) ++count;
        }
    }
    return count;
}

void SpartaDisk::recountFree() {
    putLe16(image_->sector(1).data() + bootFreeCount, static_cast<std::uint16_t>(countedFree()));
}

}  // namespace atr::sparta
