// Deleting, undeleting and renaming one directory entry.
#include <algorithm>
#include <numeric>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "fs/names.h"
#include "image/disk_image.h"

namespace atr {

using namespace dos2;

void Dos2Fs::doDeleteFile(const DirEntry& entry) {
    requireWritable();
    std::uint8_t* slot = entryAt(entry.dirLocation, entry.entryIndex);
    const std::uint8_t flags = slot[0];
    if (flags == 0 || (flags & flagDeleted)) throw AtrError("file already deleted");
    if (flags & flagLocked) throw AtrError("file is locked: " + entry.fileName);
    // A directory-looking entry whose sectors are not a directory's is never freed: as a file
    // its "chain" would run through whatever those sectors hold, and as a directory it would
    // free sectors of the tables, of the boot or of another file. MyDOS trusts the flag alone,
    // so the sectors are checked there too.
    const bool directory = isDirectoryEntry(slot);
    const std::uint32_t first = le16(slot + 3);
    if ((directory && !(isDirectoryRange(first) && holdsDirectorySlots(first))) ||
        (!directory && looksLikeDirectory(flags))) {
        throw AtrError("damaged directory: " + entry.fileName);
    }
    if (directory && hasLiveEntry(first)) throw AtrError("directory not empty");
    releaseEntry(slot);
}

void Dos2Fs::doUndeleteFile(const DirEntry& entry) {
    requireWritable();
    std::uint8_t* slot = entryAt(entry.dirLocation, entry.entryIndex);
    if ((slot[0] & flagDeleted) == 0) throw AtrError("file is not deleted");
    const NameFields name{std::string(slot + 5, slot + 13), std::string(slot + 13, slot + 16)};
    if (findLiveByName(entry.dirLocation, name)) throw AtrError("a file with this name exists");

    const std::uint32_t first = le16(slot + 3);
    const bool wide = chainLinksAreWide(
        first,
        (variant_ == Dos2Variant::MyDos || variant_ == Dos2Variant::LiteDos) && usesWideLinks());
    // Deleting a directory only cleared its flag; as a file it would be a chain of nonsense.
    if (wasDirectory(slot, wide)) {
        std::vector<std::uint32_t> sectors(directorySectors);
        std::iota(sectors.begin(), sectors.end(), first);
        reclaimSectors(sectors);
        slot[0] = flagMyDosDirectory;
        updateFreeCounts();
        return;
    }
    const ChainWalk chain = walkChain(first, wide);
    // Some tools write an empty file as an entry without sectors (start and count 0).
    const bool emptyWithoutSectors = first == 0 && le16(slot + 1) == 0;
    if (chain.broken || (chain.sectors.empty() && !emptyWithoutSectors)) {
        throw AtrError("cannot undelete, sector chain is broken");
    }
    reclaimSectors(chain.sectors);
    slot[0] = liveFlags(chain.sectors, wide);
    putLe16(slot + 1, static_cast<std::uint32_t>(chain.sectors.size()));  // +1 sector count
    updateFreeCounts();
}

void Dos2Fs::reclaimSectors(const std::vector<std::uint32_t>& sectors) {
    const std::uint32_t limit = sectorLimit();
    const bool reused = std::any_of(sectors.begin(), sectors.end(),
                                    [&](std::uint32_t s) { return s > limit || !isFree(s); });
    if (reused) throw AtrError("cannot undelete, sectors were reused");
    for (std::uint32_t s : sectors)
        markUsed(s);
}

void Dos2Fs::doRenameFile(const DirEntry& entry, const std::string& atariName) {
    requireWritable();
    std::uint8_t* slot = entryAt(entry.dirLocation, entry.entryIndex);
    const NameFields name = splitAtariName(atariName);
    if (findLiveByName(entry.dirLocation, name, entry.entryIndex)) {
        throw AtrError("a file with this name exists: " + atariName);
    }
    std::copy_n(name.first.begin(), 8, slot + 5);
    std::copy_n(name.second.begin(), 3, slot + 13);
}

}  // namespace atr
