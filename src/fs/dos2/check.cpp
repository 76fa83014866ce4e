// The consistency check of a DOS 2 family volume and the repair of its free map: the owners of
// every sector against the map and its counters.
//
// The rules are those of the DOSes whose conventions are known: Atari DOS 1, 2.0 and 2.5, MyDOS
// and the DOSes that boot as they do (three boot sectors at $0700 that load DOS.SYS, a file).
// A disk that boots anything else (its own loader, a DOS that keeps code outside files or
// counts free sectors its own way) gets its lost sectors and counters as notes, and -fix leaves
// its map alone.
#include <algorithm>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "image/disk_image.h"

namespace atr {

using namespace dos2;

namespace {

// Sector 1: +0 flags, +1 how many sectors the boot loads, +2/+3 where it loads them.
constexpr std::uint32_t bootHeaderCount = 1;
constexpr std::uint32_t bootHeaderLoad = 2;
constexpr std::uint32_t familyLoadAddress = 0x0700;
constexpr std::uint32_t familyBootSectors = 3;
// MyDOS marks its boot sector "M"; formatting without DOS files leaves the flag 0.
constexpr std::uint8_t myDosBlankMark = 0;

}  // namespace

bool Dos2Fs::knowsDosConventions() const {
    if (isFreeDos) return true;
    const auto boot = sectorBytes(1);
    const std::uint32_t count = boot[bootHeaderCount];
    if (count == 0) return true;  // no boot code at all
    if (le16(boot.data() + bootHeaderLoad) != familyLoadAddress || count > familyBootSectors) {
        return false;
    }
    // Another DOS's boot on a MyDOS map (XDOS on enhanced density, loaders) may keep the map
    // by other rules.
    return variant_ != Dos2Variant::MyDos || boot[0] == myDosBootMark || boot[0] == myDosBlankMark;
}

// The boot sectors as the header counts them. FreeDOS boots from more sectors than its family:
// used sectors that nothing owns straight after the boot sectors are its code, never lost ones,
// so that a repair cannot free a DOS.
std::uint32_t Dos2Fs::lastBootCodeSector(const SectorOwners& owners) const {
    std::uint32_t last = image->sectorCount >= 1 ? sectorBytes(1)[bootHeaderCount] : 0;
    const std::uint32_t familyLast = variant_ == Dos2Variant::Dos1 ? 1 : familyBootSectors;
    if (last < familyLast) last = familyLast;
    while (isFreeDos && last < sectorLimit() && owners.ownerOf(last + 1) == SectorOwners::nobody &&
           mapBit(last + 1) && !isFree(last + 1)) {
        ++last;
    }
    return last;
}

// DOS 2.5 uses its second VTOC when the first counts sectors beyond 719; a single density
// volume in a larger image leaves it unused.
bool Dos2Fs::usesSecondVtoc() const {
    return variant_ == Dos2Variant::Dos25 && image->sectorCount >= dos25SecondVtoc &&
           le16(vtoc() + vtocTotal) > dos2Total;
}

// Sectors 721-1023 all marked used and none owned: the disk is used as a single density one
// (a DOS that keeps only the first VTOC wrote it), and the area may be lost or held aside.
bool Dos2Fs::upperAreaSetAside(const SectorOwners& owners) const {
    for (std::uint32_t s = dos2MappedSectors + 1; s < dos25SecondVtoc; ++s) {
        if (isFree(s) || owners.ownerOf(s) != SectorOwners::nobody) return false;
    }
    return true;
}

// The last sector of the volume: a VTOC that counts one sector fewer than the disk holds leaves
// the last one out, as DOS 2 does with sector 720.
std::uint32_t Dos2Fs::lastVolumeSector() const {
    if (variant_ == Dos2Variant::Dos25) {
        return usesSecondVtoc() ? dos25SecondVtoc - 1 : dos2MappedSectors - 1;
    }
    if (variant_ == Dos2Variant::MyDos) {
        const std::uint32_t reserved = familyBootSectors + vtocSectors_ + directorySectors;
        if (le16(vtoc() + vtocTotal) + reserved + 1 == maxSector_) return maxSector_ - 1;
    }
    if (mapsSector720_) return dos2MappedSectors;
    return sectorLimit();
}

FreeMapView Dos2Fs::freeMapView(const SectorOwners& owners) const {
    FreeMapView view;
    view.last = lastVolumeSector();
    view.unit = clusterSize_;
    view.isMapped = [this](std::uint32_t s) { return mapBit(s).has_value(); };
    view.isFree = [this](std::uint32_t s) { return isFree(s); };
    // DOS 2.5 maps sector 720 but never uses it for files, and formats it used.
    const std::uint32_t booted = lastBootCodeSector(owners);
    view.keptUsed = [this, booted](std::uint32_t s) {
        return s <= booted || (variant_ == Dos2Variant::Dos25 && s == dos2MappedSectors);
    };
    const bool known = knowsDosConventions();
    const bool upperSetAside = usesSecondVtoc() && upperAreaSetAside(owners);
    view.surelyLost = [known, upperSetAside](std::uint32_t s) {
        return known && !(upperSetAside && s > dos2MappedSectors);
    };
    return view;
}

// The live files whose sector count disagrees with a whole chain. Files left open for writing
// never had their count written, and broken chains prove nothing. A longer chain proves the
// count; -fix corrects that one only.
std::vector<Dos2Fs::CountMismatch> Dos2Fs::countMismatches() const {
    std::vector<CountMismatch> mismatches;
    for (const DirEntry& entry : listDirectory(false)) {
        if (entry.isDirectory || entry.isDamaged) continue;
        const std::uint8_t* raw = entryAt(entry.dirLocation, entry.entryIndex);
        if (isLeftOpen(raw[0])) continue;
        const ChainWalk chain = fileChain(raw);
        const auto length = static_cast<std::uint32_t>(chain.sectors.size());
        if (!chain.broken && length != entry.sectorCount) {
            mismatches.push_back({entry, length});
        }
    }
    return mismatches;
}

std::vector<Finding> Dos2Fs::checkConsistency() const {
    const OwnerRecord record = ownerRecord();
    const SectorOwners& owners = record.owners;
    std::vector<Finding> findings = treeFindings(record);
    // What the map rules judge follows these; names do not depend on them.
    const std::size_t structural = findings.size();
    addNameFindings(findings);
    for (const CountMismatch& mismatch : countMismatches()) {
        findings.push_back({"count", mismatch.entry.path,
                            mismatch.entry.path + " says " +
                                std::to_string(mismatch.entry.sectorCount) +
                                " sectors, its chain has " + std::to_string(mismatch.chainLength)});
    }
    // The map of a VTOC of unknown form cannot be read.
    if (variant_ == Dos2Variant::UnknownVtoc) return findings;
    const std::vector<Finding> map =
        mapFindings(owners, compareFreeMap(owners, freeMapView(owners)));
    findings.insert(findings.end(), map.begin(), map.end());
    // FreeDOS 2 keeps no counter: its free sectors are counted from the map.
    if (isFreeDos2) return findings;
    const FreeCounters stored = storedFreeCounters();
    const FreeCounters counted = countedFreeCounters();
    const bool asNote = !knowsDosConventions();
    addCounterFinding(findings, "the VTOC free counter", stored.main, counted.main, asNote);
    if (const auto total = totalBelowFree(counted.main)) {
        findings.push_back({"vtoc-total", "sector " + std::to_string(vtocSector),
                            "the VTOC says the volume holds " + std::to_string(*total) +
                                " sectors, fewer than the " + std::to_string(counted.main) +
                                " its map marks free"});
    }
    if (usesSecondVtoc() && stored.upper && counted.upper) {
        addCounterFinding(findings, "the free counter of sectors 721-1023", *stored.upper,
                          *counted.upper, asNote);
    }
    if (asNote &&
        std::any_of(findings.begin() + static_cast<std::ptrdiff_t>(structural), findings.end(),
                    [](const Finding& finding) { return finding.kind != "name"; })) {
        findings.push_back({"unknown-dos", "sector 1",
                            "the boot sector is not that of a DOS whose free map rules are "
                            "known: -fix leaves the map as it is",
                            true});
    }
    return findings;
}

std::vector<std::string> Dos2Fs::doRepair() {
    requireWritable();
    std::vector<std::string> counts;
    for (const CountMismatch& mismatch : countMismatches()) {
        // A chain shorter than its count may have been cut by damage: that count is left.
        if (mismatch.chainLength < mismatch.entry.sectorCount) continue;
        putLe16(entryAt(mismatch.entry.dirLocation, mismatch.entry.entryIndex) + 1,
                mismatch.chainLength);
        counts.push_back(mismatch.entry.path + " set to " + std::to_string(mismatch.chainLength) +
                         " sectors (was " + std::to_string(mismatch.entry.sectorCount) + ")");
    }
    // Its map may follow rules of its own: the map is not changed, and the notes say why.
    if (!knowsDosConventions()) return counts;
    const SectorOwners owners = sectorOwners();
    owners.requireUnshared(owners.find(SectorOwners::Kind::FreeMap));
    std::vector<std::string> repairs =
        rebuildFreeMap(owners, compareFreeMap(owners, freeMapView(owners)),
                       [this](std::uint32_t s, bool free) { setFreeBit(s, free); });
    repairs.insert(repairs.begin(), counts.begin(), counts.end());
    if (isFreeDos2) return repairs;
    const FreeCounters before = storedFreeCounters();
    updateFreeCounts();
    const FreeCounters after = storedFreeCounters();
    if (before.main != after.main) {
        repairs.push_back("the VTOC free counter set to " + std::to_string(after.main) + " (was " +
                          std::to_string(before.main) + ")");
    }
    if (before.upper != after.upper) {
        repairs.push_back("the free counter of sectors 721-1023 set to " +
                          std::to_string(after.upper.value_or(0)) + " (was " +
                          std::to_string(before.upper.value_or(0)) + ")");
    }
    return repairs;
}

}  // namespace atr
