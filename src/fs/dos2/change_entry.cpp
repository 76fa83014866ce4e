// Deleting, undeleting and renaming one directory entry.
#include <algorithm>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "fs/names.h"
#include "image/disk_image.h"

namespace atr {

using namespace dos2;

void Dos2Fs::doDeleteFile(const DirEntry& entry) {
    requireWritable();
    const SectorOwners owners = ownersForChange(entry.dirLocation);
    std::uint8_t* slot = entryAt(entry.dirLocation, entry.entryIndex);
    const std::uint8_t flags = slot[0];
    if (flags == 0 || (flags & flagDeleted)) throw AtrError("file already deleted");
    if (flags & flagLocked) throw AtrError("file is locked: " + entry.fileName);
    if (isDirectoryFlag(flags) && hasLiveEntry(le16(slot + 3))) {
        throw AtrError("directory not empty");
    }
    requireReleasable(owners, entry.dirLocation, entry.entryIndex);
    prepareMapChange(owners);
    releaseEntry(slot);
}

void Dos2Fs::doUndeleteFile(const DirEntry& entry) {
    requireWritable();
    const SectorOwners owners = ownersForChange(entry.dirLocation);
    std::uint8_t* slot = entryAt(entry.dirLocation, entry.entryIndex);
    if ((slot[0] & flagDeleted) == 0) throw AtrError("file is not deleted");
    const NameFields name{std::string(slot + 5, slot + 13), std::string(slot + 13, slot + 16)};
    if (findLiveByName(entry.dirLocation, name)) throw AtrError("a file with this name exists");

    const bool wide =
        (variant_ == Dos2Variant::MyDos || variant_ == Dos2Variant::LiteDos) && usesWideLinks();
    const ChainWalk chain = walkChain(le16(slot + 3), wide);
    if (chain.broken || chain.sectors.empty()) {
        throw AtrError("cannot undelete, sector chain is broken");
    }
    const std::uint32_t limit = sectorLimit();
    // With file-number links each sector names its file: one naming another than the first
    // sector does was taken by a later file, even when that file is gone again and the map calls
    // it free. (Some tools write 0 for every file, so the number is not held against the slot.)
    const auto fileNumber = [this](std::uint32_t s) {
        const auto bytes = sectorBytes(s);
        return bytes[bytes.size() - 3] >> 2;
    };
    const auto otherFile = [&](std::uint32_t s) {
        return !wide && fileNumber(s) != fileNumber(chain.sectors.front());
    };
    const bool reused =
        std::any_of(chain.sectors.begin(), chain.sectors.end(), [&](std::uint32_t s) {
            return s > limit || !isFree(s) || owners.ownerOf(s) != SectorOwners::nobody ||
                   otherFile(s);
        });
    if (reused) throw AtrError("cannot undelete, sectors were reused");

    prepareMapChange(owners);
    for (std::uint32_t s : chain.sectors)
        markUsed(s);
    slot[0] = liveFileFlags(variant_ == Dos2Variant::Dos1, wide);
    putLe16(slot + 1, static_cast<std::uint32_t>(chain.sectors.size()));  // +1 sector count
    updateFreeCounts();
}

void Dos2Fs::doRenameFile(const DirEntry& entry, const std::string& atariName) {
    requireWritable();
    ownersForChange(entry.dirLocation);  // for its refusals
    std::uint8_t* slot = entryAt(entry.dirLocation, entry.entryIndex);
    const NameFields name = splitAtariName(atariName);
    if (findLiveByName(entry.dirLocation, name, entry.entryIndex)) {
        throw AtrError("a file with this name exists: " + atariName);
    }
    std::copy_n(name.first.begin(), 8, slot + 5);
    std::copy_n(name.second.begin(), 3, slot + 13);
}

}  // namespace atr
