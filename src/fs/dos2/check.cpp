// The consistency check of a DOS 2 family volume and the repair of its free map: the owners of
// every sector against the map and its counters.
#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "image/disk_image.h"

namespace atr {

using namespace dos2;

namespace {

constexpr std::uint32_t bootHeaderCount = 1;  // sector 1: how many sectors the boot loads

}  // namespace

// A DOS that boots from more sectors than its family's keeps them used, owned by no file: the
// boot header may count them, or the boot code loads them itself. Used sectors that nothing owns
// straight after the boot sectors are taken for such boot code, never for lost ones, so that a
// repair cannot free a DOS.
std::uint32_t Dos2Fs::lastBootCodeSector(const SectorOwners& owners) const {
    std::uint32_t last = image->sectorCount >= 1 ? sectorBytes(1)[bootHeaderCount] : 0;
    const std::uint32_t familyLast = variant_ == Dos2Variant::Dos1 ? 1 : 3;
    if (last < familyLast) last = familyLast;
    while (last < sectorLimit() && owners.ownerOf(last + 1) == SectorOwners::nobody &&
           mapBit(last + 1) && !isFree(last + 1)) {
        ++last;
    }
    return last;
}

FreeMapView Dos2Fs::freeMapView(const SectorOwners& owners) const {
    FreeMapView view;
    view.last = sectorLimit();
    view.unit = clusterSize_;
    view.isMapped = [this](std::uint32_t s) { return mapBit(s).has_value(); };
    view.isFree = [this](std::uint32_t s) { return isFree(s); };
    // DOS 2.5 maps sector 720 but never uses it for files, and formats it used.
    const std::uint32_t booted = lastBootCodeSector(owners);
    view.keptUsed = [this, booted](std::uint32_t s) {
        return s <= booted || (variant_ == Dos2Variant::Dos25 && s == dos2MappedSectors);
    };
    return view;
}

std::vector<Finding> Dos2Fs::checkConsistency() const {
    const SectorOwners owners = sectorOwners();
    std::vector<Finding> findings = ownerFindings(owners);
    // The map of a VTOC of unknown form cannot be read.
    if (variant_ == Dos2Variant::UnknownVtoc) return findings;
    const std::vector<Finding> map =
        mapFindings(owners, compareFreeMap(owners, freeMapView(owners)));
    findings.insert(findings.end(), map.begin(), map.end());
    // FreeDOS 2 keeps no counter: its free sectors are counted from the map.
    if (isFreeDos2) return findings;
    const FreeCounters stored = storedFreeCounters();
    const FreeCounters counted = countedFreeCounters();
    addCounterFinding(findings, "the VTOC free counter", stored.main, counted.main);
    if (stored.upper && counted.upper) {
        addCounterFinding(findings, "the free counter of sectors 720-1023", *stored.upper,
                          *counted.upper);
    }
    return findings;
}

std::vector<std::string> Dos2Fs::doRepairFreeMap() {
    requireWritable();
    const SectorOwners owners = sectorOwners();
    owners.requireUnshared(owners.find(SectorOwners::Kind::FreeMap));
    std::vector<std::string> repairs =
        rebuildFreeMap(owners, compareFreeMap(owners, freeMapView(owners)),
                       [this](std::uint32_t s, bool free) { setFreeBit(s, free); });
    if (isFreeDos2) return repairs;
    const FreeCounters before = storedFreeCounters();
    updateFreeCounts();
    const FreeCounters after = storedFreeCounters();
    if (before.main != after.main) {
        repairs.push_back("the VTOC free counter set to " + std::to_string(after.main) + " (was " +
                          std::to_string(before.main) + ")");
    }
    if (before.upper != after.upper) {
        repairs.push_back("the free counter of sectors 720-1023 set to " +
                          std::to_string(after.upper.value_or(0)) + " (was " +
                          std::to_string(before.upper.value_or(0)) + ")");
    }
    return repairs;
}

}  // namespace atr
