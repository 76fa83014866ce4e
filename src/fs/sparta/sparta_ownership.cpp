// Some disk tools leave sectors of live files or directories marked free in the bitmap. Before
// anything is allocated or wiped, such sectors are marked used, so that a new file cannot take
// (and overwrite) a sector that already holds a directory or file.
#include <unordered_set>

#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_layout.h"

namespace atr {

using namespace sparta;

namespace {

// Marks the sectors used that the bitmap calls free; true when any bit changed.
bool claimSectors(SpartaDisk& disk, const SectorList& sectors) {
    bool changed = false;
    for (const std::uint32_t n : sectors) {
        if (n < firstAllocatableSector || n > disk.sectorCount() || !disk.isFree(n)) continue;
        disk.markUsed(n);
        changed = true;
    }
    return changed;
}

}  // namespace

void SpartaFs::markOwnedSectorsUsed() {
    bool changed = false;
    std::vector<std::uint32_t> pending{disk_.rootMap()};
    std::unordered_set<std::uint32_t> entered{disk_.rootMap()};
    // Every directory is entered once, so the walk ends after at most N directories; it runs
    // through all levels, as every directory owns its sectors however deep it lies.
    while (!pending.empty()) {
        const std::uint32_t directoryMap = pending.back();
        pending.pop_back();
        Bytes directory;
        try {
            const SectorList chain = disk_.mapChain(directoryMap);
            const SectorList data = disk_.dataSectorsOf(chain);
            changed |= claimSectors(disk_, chain);
            changed |= claimSectors(disk_, data);
            directory = disk_.readDirectorySectors(data);
        } catch (const AtrError&) {
            continue;  // what cannot be read is left as the bitmap says
        }
        const std::uint32_t slots = entrySlots(directory);
        for (std::uint32_t i = 1; i <= slots; ++i) {
            const std::uint8_t* raw = directory.data() + entryOffset(i);
            if (!isInUseStatus(raw[entryStatus])) continue;
            const std::uint32_t firstMap = le16(raw + entryFirstMap);
            if (raw[entryStatus] & statusDirectory) {
                if (entered.insert(firstMap).second) pending.push_back(firstMap);
                continue;
            }
            try {
                const SectorList chain = disk_.mapChain(firstMap);
                changed |= claimSectors(disk_, chain);
                changed |= claimSectors(disk_, disk_.dataSectorsOf(chain));
            } catch (const AtrError&) {
                // A damaged file keeps what the bitmap says.
            }
        }
    }
    if (changed) disk_.recountFree();
}

}  // namespace atr
