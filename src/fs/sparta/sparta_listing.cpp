// The directory tree as one flat listing, depth first.
#include <set>

#include "fs/sparta/sparta_entry.h"
#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_layout.h"

namespace atr {

using namespace sparta;

// Walks the directory tree from the root map, depth first, into one vector that the recursion
// shares by reference. listDirectory seeds the walk; listLevel reads one directory, has
// describeEntry decode each slot it keeps and then descends, so a directory's entry comes directly
// before its contents. A subdirectory that cannot be read is flagged on its own entry and the walk
// goes on, but an error from reading the root reaches the caller. shortDirectoryWarnings runs over
// the finished list.
struct SpartaFs::ListingWalk {
    bool includeDeleted;
    std::vector<DirEntry> result;
    // Directories already entered: a cross-linked or looping tree is walked once per directory.
    std::set<std::uint32_t> entered;
};

std::vector<DirEntry> SpartaFs::listDirectory(bool includeDeleted) const {
    // The root counts as entered from the start, so an entry pointing back at it is listed but not
    // walked again.
    ListingWalk walk{includeDeleted, {}, {disk_.rootMap()}};
    listLevel(walk, disk_.rootMap(), "", 0);
    // A member of a local is not moved implicitly on return; without std::move the whole vector
    // would be copied.
    return std::move(walk.result);
}

void SpartaFs::listLevel(ListingWalk& walk, std::uint32_t directoryMap, const std::string& prefix,
                         int level) const {
    // The root is level 0, so a directory at level 17 still appears in its parent's listing, but
    // its contents are left out without a damage mark.
    if (level > maxDirectoryLevel) return;
    const Bytes directory = disk_.readDirectory(directoryMap);
    const std::uint32_t slots = entrySlots(directory);
    for (std::uint32_t i = 1; i <= slots; ++i) {
        const std::uint8_t status = directory[entryOffset(i) + entryStatus];
        if (!isInUseStatus(status) && !isDeletedStatus(status)) continue;  // empty slot
        if (isDeletedStatus(status) && !walk.includeDeleted) continue;
        walk.result.push_back(describeEntry(directory, i, directoryMap, prefix));
        // Kept as an index because the recursive call appends to the same vector and may
        // reallocate it, which leaves `entry` dangling by the time the catch block runs.
        const std::size_t position = walk.result.size() - 1;
        const DirEntry& entry = walk.result[position];
        if (!entry.isDirectory || entry.isDamaged || entry.firstSector == directoryMap) continue;
        if (!walk.entered.insert(entry.firstSector).second) continue;
        try {
            listLevel(walk, entry.firstSector, entry.path + "\\", level + 1);
        } catch (const AtrError&) {
            walk.result[position].isDamaged = true;
        }
    }
}

std::vector<std::string> SpartaFs::shortDirectoryWarnings() const {
    // The listing has no entry for the root itself, so it is added here with an empty path.
    std::vector<std::pair<std::string, std::uint32_t>> directories{{"", disk_.rootMap()}};
    for (const DirEntry& entry : listDirectory(false)) {
        if (entry.isDirectory && !entry.isDamaged) {
            directories.emplace_back(entry.path, entry.firstSector);
        }
    }
    std::vector<std::string> warnings;
    std::set<std::uint32_t> seen;
    for (const auto& [path, map] : directories) {
        if (!seen.insert(map).second) continue;
        const DirectoryLength length = disk_.directoryLength(map);
        if (length.declared <= length.held) continue;
        warnings.push_back((path.empty() ? std::string("root directory") : "directory " + path) +
                           ": its header says " + std::to_string(length.declared) +
                           " bytes, its sector map holds " + std::to_string(length.held) +
                           "; read up to its end mark");
    }
    return warnings;
}

DirEntry SpartaFs::describeEntry(const Bytes& directory, std::uint32_t index,
                                 std::uint32_t directoryMap, const std::string& prefix) const {
    const std::uint8_t* raw = directory.data() + entryOffset(index);
    const std::uint8_t status = raw[entryStatus];
    DirEntry entry;
    entry.fileName = entryDisplayName(raw);
    entry.path = prefix + entry.fileName;
    entry.isDeleted = isDeletedStatus(status);
    // A deleted directory is reported as a plain entry, which also keeps listLevel from descending
    // into it.
    entry.isDirectory = (status & statusDirectory) != 0 && !entry.isDeleted;
    entry.isLocked = (status & statusLocked) != 0 && !entry.isDeleted;
    entry.isHidden = (status & statusHidden) != 0;
    entry.isArchived = (status & statusArchived) != 0;
    entry.size = entry.isDirectory ? 0 : le24(raw + entrySize24);
    entry.firstSector = le16(raw + entryFirstMap);
    entry.time = decodeDate(raw);
    entry.dirLocation = directoryMap;
    entry.entryIndex = index;
    try {
        // Counts map sectors plus data sectors, without holes: one map naming 5, 0 and 9 gives 1 +
        // 2 = 3. If the chain cannot be followed, the fields set above still stand.
        const SectorList chain = disk_.mapChain(entry.firstSector);
        std::uint32_t used = static_cast<std::uint32_t>(chain.size());
        for (const std::uint32_t sector : disk_.dataSectorsOf(chain))
            used += sector != 0 ? 1 : 0;
        entry.sectorCount = used;
    } catch (const AtrError&) {
        entry.isDamaged = true;
    }
    return entry;
}

}  // namespace atr
