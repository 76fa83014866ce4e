#include "fs/consistency.h"

namespace atr {

namespace {

std::string sectorText(std::uint32_t n) {
    return "sector " + std::to_string(n);
}

bool unitOwned(const SectorOwners& owners, const FreeMapView& view, std::uint32_t first) {
    for (std::uint32_t s = first; s < first + view.unit && s <= owners.sectorCount(); ++s) {
        if (s != 0 && owners.ownerOf(s) != SectorOwners::nobody) return true;
    }
    return false;
}

}  // namespace

MapDifference compareFreeMap(const SectorOwners& owners, const FreeMapView& view) {
    MapDifference difference;
    const std::uint32_t last = std::min(view.last, owners.sectorCount());
    for (std::uint32_t s = view.first; s <= last; ++s) {
        if (!view.isMapped(s)) continue;
        const bool owned = owners.ownerOf(s) != SectorOwners::nobody;
        const bool free = view.isFree(s);
        if (owned && free) difference.ownedButFree.push_back(s);
        const std::uint32_t unitStart = s / view.unit * view.unit;
        const bool firstOfUnit = s == std::max(unitStart, view.first);
        if (!owned && !free && firstOfUnit && !view.keptUsed(s) &&
            !unitOwned(owners, view, unitStart)) {
            difference.lost.push_back(s);
        }
    }
    return difference;
}

std::vector<Finding> ownerFindings(const SectorOwners& owners) {
    std::vector<Finding> findings;
    for (const SectorOwners::Conflict& conflict : owners.conflicts()) {
        findings.push_back(
            {"cross-linked", sectorText(conflict.sector), owners.describe(conflict)});
    }
    for (const SectorOwners::Damage& damage : owners.damages()) {
        findings.push_back({"damaged", owners.owner(damage.owner).name, owners.describe(damage)});
    }
    return findings;
}

std::vector<Finding> mapFindings(const SectorOwners& owners, const MapDifference& difference) {
    std::vector<Finding> findings;
    for (const std::uint32_t s : difference.lost) {
        findings.push_back(
            {"lost-sector", sectorText(s), sectorText(s) + " is marked used but nothing owns it"});
    }
    for (const std::uint32_t s : difference.ownedButFree) {
        findings.push_back({"owned-but-free", sectorText(s),
                            sectorText(s) + " is marked free but belongs to " +
                                owners.owner(owners.ownerOf(s)).name});
    }
    return findings;
}

void addCounterFinding(std::vector<Finding>& findings, const std::string& counter,
                       std::uint32_t stored, std::uint32_t counted) {
    if (stored == counted) return;
    findings.push_back({"free-count", counter,
                        counter + " says " + std::to_string(stored) + " free sectors, the map " +
                            std::to_string(counted)});
}

bool mayFreeLostSectors(const SectorOwners& owners) {
    return owners.isComplete() && owners.damages().empty();
}

std::vector<std::string> rebuildFreeMap(const SectorOwners& owners, const MapDifference& difference,
                                        const std::function<void(std::uint32_t, bool)>& setFree) {
    std::vector<std::string> repairs;
    for (const std::uint32_t s : difference.ownedButFree) {
        setFree(s, false);
        repairs.push_back(sectorText(s) + " marked used: it belongs to " +
                          owners.owner(owners.ownerOf(s)).name);
    }
    if (!mayFreeLostSectors(owners)) return repairs;
    for (const std::uint32_t s : difference.lost) {
        setFree(s, true);
        repairs.push_back(sectorText(s) + " freed: nothing owns it");
    }
    return repairs;
}

}  // namespace atr
