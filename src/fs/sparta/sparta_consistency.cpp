// The consistency check of a SpartaDOS volume and the repair of its bitmap: the owners of every
// sector against the bitmap and the free count in sector 1.
#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_layout.h"

namespace atr {

using namespace sparta;

FreeMapView SpartaFs::freeMapView() const {
    FreeMapView view;
    view.last = disk_.sectorCount();
    view.isMapped = [this](std::uint32_t n) { return disk_.isMapped(n); };
    view.isFree = [this](std::uint32_t n) { return disk_.isFree(n); };
    // SpartaDOS formatters leave the last sector used.
    view.keptUsed = [this](std::uint32_t n) { return n == disk_.sectorCount(); };
    return view;
}

namespace {

// The count is 16 bits wide, as recountFree stores it.
std::uint32_t storableCount(std::uint32_t count) {
    return static_cast<std::uint16_t>(count);
}

}  // namespace

// A file of n bytes fills the first n / sector size data sectors its maps name, and part of
// the next: more or fewer is a size the maps cannot hold. The maps do not prove the size, so it
// is only reported.
void SpartaFs::addSizeFindings(std::vector<Finding>& findings) const {
    const std::uint32_t sectorSize = disk_.sectorSize();
    for (const DirEntry& entry : listDirectory(false)) {
        if (entry.isDirectory || entry.isDamaged) continue;
        const std::size_t held = disk_.dataSectors(entry.firstSector).size();
        const std::size_t needed = (std::size_t{entry.size} + sectorSize - 1) / sectorSize;
        if (held == needed) continue;
        findings.push_back({"size", entry.path,
                            entry.path + " is " + std::to_string(entry.size) +
                                " bytes, its maps hold " + std::to_string(held) + " data sectors"});
    }
}

std::vector<Finding> SpartaFs::checkConsistency() const {
    const OwnerRecord record = ownerRecord();
    const SectorOwners& owners = record.owners;
    std::vector<Finding> findings = treeFindings(record);
    addSizeFindings(findings);
    addEntryFindings(findings);
    const std::vector<Finding> map = mapFindings(owners, compareFreeMap(owners, freeMapView()));
    findings.insert(findings.end(), map.begin(), map.end());
    addCounterFinding(findings, "the free count", disk_.storedFreeCount(),
                      storableCount(disk_.countedFree()));
    return findings;
}

std::vector<std::string> SpartaFs::doRepair() {
    refuseReadOnlyDisk();
    const SectorOwners owners = sectorOwners();
    owners.requireUnshared(owners.find(SectorOwners::Kind::FreeMap));
    owners.requireUnsharedSector(1);  // the free count
    std::vector<std::string> repairs = rebuildFreeMap(owners, compareFreeMap(owners, freeMapView()),
                                                      [this](std::uint32_t n, bool free) {
                                                          if (free) {
                                                              disk_.markFree(n);
                                                          } else {
                                                              disk_.markUsed(n);
                                                          }
                                                      });
    const std::vector<std::string> lengths = repairDirectoryLengths(owners);
    repairs.insert(repairs.end(), lengths.begin(), lengths.end());
    const std::uint32_t before = disk_.storedFreeCount();
    disk_.recountFree();
    const std::uint32_t after = disk_.storedFreeCount();
    if (before != after) {
        repairs.push_back("the free count set to " + std::to_string(after) + " (was " +
                          std::to_string(before) + ")");
    }
    return repairs;
}

}  // namespace atr
