#pragma once
// What a consistency check finds and what a repair of the free map does, shared by the engines
// that keep a free map: the owners of every sector (SectorOwners) against what the map says.
//
//   const MapDifference difference = compareFreeMap(owners, view);
//   findings = ownerFindings(owners) + mapFindings(owners, difference);
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fs/sector_owners.h"
#include "image/disk_image.h"

namespace atr {

// One problem a consistency check found: what kind ("cross-linked", "lost-sector", ...), where
// (a file's path or "sector 361"), and the text line that names it. A note is what would be a
// problem by the rules the engine knows, on a disk whose DOS may follow others (code kept
// outside files, a free counter of its own): it is shown, not counted, and never repaired.
struct Finding {
    std::string kind;
    std::string place;
    std::string message;
    bool note = false;
};

// The free map as the check reads it. Sectors first..last are compared; a map bit may stand for
// `unit` sectors (LiteDOS clusters), sector n being in unit n / unit.
struct FreeMapView {
    std::uint32_t first = 1;
    std::uint32_t last = 0;
    std::uint32_t unit = 1;
    std::function<bool(std::uint32_t)> isMapped;
    std::function<bool(std::uint32_t)> isFree;
    // Sectors the map keeps used though nothing owns them (a formatter's habit, not a fault).
    std::function<bool(std::uint32_t)> keptUsed = [](std::uint32_t) { return false; };
    // Whether a used sector that nothing owns is surely lost; elsewhere the disk's DOS may keep
    // code or data there, and the sector is only noted.
    std::function<bool(std::uint32_t)> surelyLost = [](std::uint32_t) { return true; };
};

struct MapDifference {
    std::vector<std::uint32_t> lost;          // used, owned by nothing: the first sector of a unit
    std::vector<std::uint32_t> maybeLost;     // the same where the map may not be the only user
    std::vector<std::uint32_t> ownedButFree;  // owned, marked free
};

// "sector 12", and "sectors 10-12" for a run: the places findings name.
std::string sectorText(std::uint32_t n);
std::string sectorsText(std::uint32_t first, std::uint32_t last);

MapDifference compareFreeMap(const SectorOwners& owners, const FreeMapView& view);

// Sectors owned twice ("cross-linked", with both names) and damaged structures ("damaged").
std::vector<Finding> ownerFindings(const SectorOwners& owners);
std::vector<Finding> mapFindings(const SectorOwners& owners, const MapDifference& difference);
// "free-count": a counter that disagrees with the map; nothing when they agree. A note where the
// disk's DOS may count otherwise.
void addCounterFinding(std::vector<Finding>& findings, const std::string& counter,
                       std::uint32_t stored, std::uint32_t counted, bool asNote = false);
// The findings that count as problems.
std::size_t problemCount(const std::vector<Finding>& findings);

// The free map rebuilt from the owners, one text per repair. Owned sectors marked free are
// marked used. Lost sectors are freed only when the record is whole and nothing is damaged: a
// broken chain may lead to them, and freeing them would guess at user data. Sectors only noted
// as maybe lost are never freed.
std::vector<std::string> rebuildFreeMap(const SectorOwners& owners, const MapDifference& difference,
                                        const std::function<void(std::uint32_t, bool)>& setFree);
// What the image itself records beyond its sectors. Copy protection of an ATX or PRO image that
// an ATR cannot hold, as a whole ("protection") and sector by sector ("sector-error",
// "duplicate-sector", "missing-sector"): notes, it is the disk's, not damage. Tape records
// ("record N" counting the 132-byte data chunks from 1) without their speed bytes or with an
// unknown control byte ("bad-record"), and tape records and turbo blocks ("block N") whose
// checksum fails ("bad-block").
std::vector<Finding> imageFindings(const DiskImage& image);

// Whether rebuildFreeMap frees lost sectors of this record.
bool mayFreeLostSectors(const SectorOwners& owners);

}  // namespace atr
