/*
 * Reduces the recorded copies of each sector to one slot and reports what was left out. offer()
 * ranks a copy against the one already in the slot, while dropped() works from the flaws noted for
 * every copy. Call dropped() after the last offer, as it reflects only the copies seen so far.
 */
#include "image/sector_copies.h"

#include <algorithm>

namespace atr {

SectorCopies::SectorCopies(std::uint16_t sectorSize, std::uint32_t sectorCount)
    : sectorSize_(sectorSize),
      slots_(std::size_t{sectorCount} * sectorSize, 0),
      trust_(sectorCount, None),
      copies_(sectorCount),
      kept_(sectorCount, -1) {}

void SectorCopies::offer(std::uint32_t n, std::uint8_t flaws, std::span<const std::uint8_t> bytes) {
    if (n < 1 || n > trust_.size()) return;
    std::vector<std::uint8_t>& copies = copies_[n - 1];
    // Noted before the size check, so a copy without data still counts and keeps its place in the
    // numbering that kept_ uses.
    copies.push_back(flaws);
    const Trust trust = flaws == 0 ? Good : Flawed;
    // Equal trust is refused as well, so the earliest copy of the best rank stays.
    if (bytes.size() != sectorSize_ || trust <= trust_[n - 1]) return;
    std::copy(bytes.begin(), bytes.end(), slots_.begin() + std::ptrdiff_t{n - 1} * sectorSize_);
    trust_[n - 1] = trust;
    kept_[n - 1] = static_cast<int>(copies.size() - 1);
}

DroppedProtection SectorCopies::dropped() const {
    DroppedProtection dropped;
    for (std::size_t i = 0; i < trust_.size(); ++i) {
        const std::vector<std::uint8_t>& copies = copies_[i];
        if (trust_[i] == Flawed) ++dropped.flawedSectors;
        if (copies.empty()) ++dropped.missingSectors;
        if (copies.size() > 1) dropped.extraCopies += static_cast<std::uint32_t>(copies.size() - 1);
        const bool anyFlaw = std::any_of(copies.begin(), copies.end(),
                                         [](std::uint8_t flaws) { return flaws != 0; });
        // A single good copy without data is listed too, because kept_ is still -1.
        if (copies.size() != 1 || anyFlaw || kept_[i] < 0) {
            dropped.sectors.push_back({static_cast<std::uint32_t>(i + 1), copies, kept_[i]});
        }
    }
    return dropped;
}

}  // namespace atr
