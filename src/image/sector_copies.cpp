#include "image/sector_copies.h"

#include <algorithm>

namespace atr {

SectorCopies::SectorCopies(std::uint16_t sectorSize, std::uint32_t sectorCount)
    : sectorSize_(sectorSize),
      slots_(std::size_t{sectorCount} * sectorSize, 0),
      trust_(sectorCount, None),
      copies_(sectorCount, 0) {}

void SectorCopies::offer(std::uint32_t n, bool good, std::span<const std::uint8_t> bytes) {
    if (n < 1 || n > trust_.size()) return;
    ++copies_[n - 1];
    const Trust trust = good ? Good : Flawed;
    if (bytes.size() != sectorSize_ || trust <= trust_[n - 1]) return;
    std::copy(bytes.begin(), bytes.end(), slots_.begin() + std::ptrdiff_t{n - 1} * sectorSize_);
    trust_[n - 1] = trust;
}

DroppedProtection SectorCopies::dropped() const {
    DroppedProtection dropped;
    for (std::size_t i = 0; i < trust_.size(); ++i) {
        if (trust_[i] == Flawed) ++dropped.flawedSectors;
        if (copies_[i] == 0) ++dropped.missingSectors;
        if (copies_[i] > 1) dropped.extraCopies += copies_[i] - 1;
    }
    return dropped;
}

}  // namespace atr
