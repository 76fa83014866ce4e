// Wiping free space: deleted entries leave every directory and free sectors become zeros.
#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_layout.h"

namespace atr {

using namespace sparta;

void SpartaFs::doClearFreeSpace() {
    refuseReadOnlyDisk();
    std::vector<std::uint32_t> directories{disk_.rootMap()};
    for (const DirEntry& entry : listDirectory(false)) {
        if (entry.isDirectory) directories.push_back(entry.firstSector);
    }
    markOwnedSectorsUsed();
    for (const std::uint32_t directoryMap : directories)
        purgeDeletedEntries(directoryMap);
    for (std::uint32_t n = firstAllocatableSector; n <= disk_.sectorCount(); ++n) {
        if (disk_.isFree(n)) disk_.zeroSector(n);
    }
}

// Keeps the header and every entry in use. An entry with both the in-use and the deleted bit is
// listed as a live file, so it stays too.
void SpartaFs::purgeDeletedEntries(std::uint32_t directoryMap) {
    const Bytes directory = disk_.readWritableDirectory(directoryMap);
    Bytes kept(directory.begin(), directory.begin() + entrySize);
    const std::uint32_t slots = entrySlots(directory);
    for (std::uint32_t i = 1; i <= slots; ++i) {
        const auto entry = directory.begin() + static_cast<std::ptrdiff_t>(entryOffset(i));
        if (isInUseStatus(entry[entryStatus])) kept.insert(kept.end(), entry, entry + entrySize);
    }
    disk_.writeDirectory(directoryMap, std::move(kept));
}

}  // namespace atr
