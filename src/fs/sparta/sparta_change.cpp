// Delete, undelete and rename: changes to one existing directory entry.
#include <algorithm>
#include <unordered_set>

#include "fs/sparta/sparta_entry.h"
#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_layout.h"

namespace atr {

using namespace sparta;

void SpartaFs::doDeleteFile(const DirEntry& entry) {
    refuseReadOnlyDisk();
    Located located = locate(entry);
    deleteAt(located);
}

// Slots start at 1 because entry 0 is the directory's own header, so a directory holding only the
// header or deleted entries counts as empty.
bool SpartaFs::hasLiveEntries(std::uint32_t directoryMap) const {
    const Bytes directory = disk_.readDirectory(directoryMap);
    const std::uint32_t slots = entrySlots(directory);
    for (std::uint32_t i = 1; i <= slots; ++i) {
        if (isLiveStatus(directory[entryOffset(i) + entryStatus])) return true;
    }
    return false;
}

// Frees the entry's maps and data but keeps their contents, so that it can be undeleted.
void SpartaFs::deleteAt(Located& entry) {
    // Every check and every read of the maps comes before the first markFree, so a refused delete
    // changes neither the bitmap nor the directory. raw points into entry.directory, which must
    // not be resized while raw is in use.
    const std::uint8_t status = entry.status();
    const std::uint8_t* raw = entry.directory.data() + entryOffset(entry.index);
    if (!isLiveStatus(status)) throw AtrError("file already deleted");
    // A lock that a delete ignores protects nothing.
    if (status & statusLocked) throw AtrError("file is locked: " + entryDisplayName(raw));
    const std::uint32_t firstMap = le16(raw + entryFirstMap);
    if ((status & statusDirectory) && hasLiveEntries(firstMap)) {
        throw AtrError("directory not empty");
    }
    const SectorList chain = disk_.mapChain(firstMap);
    for (const std::uint32_t sector : disk_.dataSectorsOf(chain)) {
        // A damaged map may name the boot sectors or sectors off the disk: leave those alone.
        if (sector >= firstAllocatableSector && sector <= disk_.sectorCount()) {
            disk_.markFree(sector);
        }
    }
    for (const std::uint32_t map : chain)
        disk_.markFree(map);
    // The directory bit is kept beside the deleted bit, so an undelete brings a directory back as
    // a directory.
    entry.status() = static_cast<std::uint8_t>((status & statusDirectory) | statusDeleted);
    disk_.writeDirectory(entry.directoryMap, entry.directory);
    // Counting the bitmap again, after the bits are set, stays right even if a damaged map named a
    // sector that was already free; adding the number of freed sectors would not.
    disk_.recountFree();
}

void SpartaFs::doUndeleteFile(const DirEntry& entry) {
    refuseReadOnlyDisk();
    Located located = locate(entry);
    const std::uint8_t status = located.status();
    const std::uint8_t* raw = located.directory.data() + entryOffset(located.index);
    if (!isDeletedStatus(status)) throw AtrError("file is not deleted");
    const std::string fields(raw + entryName, raw + entryName + entryNameFields);
    // The name may have been taken since the delete, and reviving this entry would then leave two
    // live entries with the same name.
    if (findLiveEntry(located.directory, fields, located.index)) {
        throw AtrError("a file with this name exists");
    }
    SectorList owned;
    try {
        owned = disk_.mapChain(le16(raw + entryFirstMap));
        // The data sectors are read while owned holds only the map chain, then appended to it. A
        // zero in a map names no sector and is left out, or the range check below would refuse the
        // file.
        const SectorList data = disk_.dataSectorsOf(owned);
        std::copy_if(data.begin(), data.end(), std::back_inserter(owned),
                     [](std::uint32_t sector) { return sector != 0; });
    } catch (const AtrError&) {
        throw AtrError("cannot undelete, sector map is broken");
    }
    // Has to come before the isFree test below, which goes by the bitmap alone.
    markOwnedSectorsUsed();
    // A sector named twice means a later file's map overwrote this one's.
    std::unordered_set<std::uint32_t> seen;
    for (const std::uint32_t sector : owned) {
        // The range is tested before the bitmap is asked. isFree cannot catch a repeat, since
        // nothing is marked yet: if the maps name sector 40 twice, it is free both times, and only
        // the second insert fails.
        if (sector < firstAllocatableSector || sector > disk_.sectorCount() ||
            !disk_.isFree(sector) || !seen.insert(sector).second) {
            throw AtrError("cannot undelete, sectors were reused");
        }
    }
    // Marking waits until every sector has passed, so a refusal never leaves part of the file
    // marked used.
    for (const std::uint32_t sector : owned)
        disk_.markUsed(sector);
    located.status() = static_cast<std::uint8_t>((status & ~statusDeleted) | statusInUse);
    disk_.writeDirectory(located.directoryMap, located.directory);
    disk_.recountFree();
}

void SpartaFs::doRenameFile(const DirEntry& entry, const std::string& atariName) {
    refuseReadOnlyDisk();
    Located located = locate(entry);
    const std::string fields = nameFields(atariName);
    // Checked before the buffer is changed, so a refused rename writes nothing.
    if (findLiveEntry(located.directory, fields, located.index)) {
        throw AtrError("a file with this name exists: " + atariName);
    }
    // Overwrites just the name and extension bytes in place; the status, first map and size of the
    // entry keep their values. The file's own sectors stay as they are, so the free count is not
    // redone here.
    std::copy_n(fields.begin(), entryNameFields,
                located.directory.begin() +
                    static_cast<std::ptrdiff_t>(entryOffset(located.index) + entryName));
    disk_.writeDirectory(located.directoryMap, located.directory);
}

}  // namespace atr
