// Making MyDOS directories and clearing the free space of a volume.
#include <algorithm>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "fs/names.h"
#include "image/disk_image.h"

namespace atr {

using namespace dos2;

namespace {

constexpr std::uint32_t firstClearedSector = 4;

}  // namespace

// The lowest run of 8 free sectors from sector 4 on.
std::optional<std::uint32_t> Dos2Fs::findDirectorySpace() const {
    if (maxSector_ < firstDirectorySector + directorySectors - 1) return std::nullopt;
    std::uint32_t run = 0;
    for (std::uint32_t s = firstDirectorySector; s <= maxSector_; ++s) {
        run = isFree(s) ? run + 1 : 0;
        if (run == directorySectors) return s - directorySectors + 1;
    }
    return std::nullopt;
}

void Dos2Fs::doMakeDirectory(const std::string& dirPath, const std::string& atariName,
                             const fileTime&) {
    if (!hasSubdirectories()) throw AtrError("this DOS has no subdirectories");
    const std::uint32_t directory = resolveDirectory(dirPath);
    const SectorOwners owners = ownersForChange(directory);
    const NameFields name = splitAtariName(atariName);
    if (const auto existing = findLiveByName(directory, name)) {
        if (isDirectoryEntry(entryAt(directory, *existing))) return;
        throw AtrError("a file with this name exists: " + atariName);
    }
    const int slot = findFreeSlot(directory);
    if (slot < 0) throw AtrError("directory full");
    prepareMapChange(owners);
    const auto first = findDirectorySpace();
    if (!first) throw AtrError("disk full (a directory needs 8 contiguous sectors)");

    for (std::uint32_t s = *first; s < *first + directorySectors; ++s) {
        markUsed(s);
        const auto bytes = sectorBytes(s);
        std::fill(bytes.begin(), bytes.end(), 0);
    }
    std::uint8_t* entry = takeSlot(directory, static_cast<std::uint32_t>(slot));
    entry[0] = flagMyDosDirectory;
    putLe16(entry + 1, directorySectors);  // +1 sector count
    putLe16(entry + 3, *first);            // +3 first sector
    std::copy_n(name.first.begin(), 8, entry + 5);
    std::copy_n(name.second.begin(), 3, entry + 13);
    updateFreeCounts();
}

// Deleted entries after the last live one go; those between live ones stay, since their slot
// numbers are the file numbers in the links of later files.
void Dos2Fs::purgeDeletedTail(std::uint32_t directory) {
    const std::uint32_t slots = slotCount(directory);
    std::uint32_t keep = 0;
    for (std::uint32_t n = 0; n < slots; ++n) {
        const std::uint8_t flags = entryAt(directory, n)[0];
        if (flags == 0) break;
        if ((flags & flagDeleted) == 0) keep = n + 1;
    }
    for (std::uint32_t n = keep; n < slots; ++n)
        std::fill_n(entryAt(directory, n), entrySize, 0);
}

void Dos2Fs::doClearFreeSpace() {
    requireWritable();
    const SectorOwners owners = sectorOwners();
    // Only directories whose contents the listing reached: an entry of a damaged disk may point
    // at sectors that are not a directory.
    const auto directories = walkTree(false, false).directories;
    for (const auto& directory : directories)
        owners.requireUnshared(owners.directoryAt(directory.second));
    prepareMapChange(owners);
    const std::uint32_t limit = sectorLimit();
    for (std::uint32_t s = firstClearedSector; s <= limit; ++s) {
        if (!isFree(s) || owners.ownerOf(s) != SectorOwners::nobody) continue;
        const auto bytes = sectorBytes(s);
        std::fill(bytes.begin(), bytes.end(), 0);
    }
    for (const auto& directory : directories)
        purgeDeletedTail(directory.second);
}

}  // namespace atr
