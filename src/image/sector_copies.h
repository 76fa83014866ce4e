#pragma once
// The sectors of a copy-protected disk recording (ATX, PRO) being flattened into plain sectors.
// A recording may hold a sector several times, each copy with a good or an error status: the
// first good copy wins, a flawed copy is used only until a good one turns up, and a sector that
// was never recorded stays zero. What the plain sectors cannot show is counted and listed.
#include <cstdint>
#include <span>
#include <vector>

#include "image/bytes.h"
#include "image/disk_image.h"

namespace atr {

class SectorCopies {
public:
    SectorCopies(std::uint16_t sectorSize, std::uint32_t sectorCount);

    // One recorded copy of sector n (1 to sectorCount) with its flaws (sector_flaw bits and
    // any other status bits; 0 = good). `bytes` holds sectorSize bytes, or is empty when the
    // copy's data lies outside the file: then it only counts as a copy.
    void offer(std::uint32_t n, std::uint8_t flaws, std::span<const std::uint8_t> bytes);

    std::uint16_t sectorSize() const { return sectorSize_; }
    // Every sector in a slot of sectorSize bytes, for DiskImage::setSectorSlots.
    const Bytes& slots() const { return slots_; }
    DroppedProtection dropped() const;

private:
    enum Trust : std::uint8_t { None, Flawed, Good };

    std::uint16_t sectorSize_;
    Bytes slots_;
    std::vector<Trust> trust_;
    std::vector<std::vector<std::uint8_t>> copies_;  // the flaws of each copy
    std::vector<int> kept_;                          // the copy in the slot, -1 none
};

}  // namespace atr
