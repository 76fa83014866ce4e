// What a live directory entry is, and which sectors it owns.
//
// MyDOS marks a directory with flag 0x10; its 8 sectors from the entry's first sector hold 8
// entries each. On disks of up to 943 sectors MyDOS writes the VTOC code of DOS 2, and other
// tools write such directories on DOS 2 disks as well, so the flag is trusted there only when the
// sectors look like a directory.
//
// DOS sets flag 0x01 while a file is open for writing. An entry left that way never got its
// count, and its chain may run on into sectors that other files own since.
#include <algorithm>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "image/disk_image.h"

namespace atr {

using namespace dos2;

bool Dos2Fs::looksLikeDirectory(std::uint8_t flags) {
    return (flags & (flagDeleted | flagMyDosDirectory)) == flagMyDosDirectory;
}

bool Dos2Fs::isDirectoryEntry(const std::uint8_t* entry) const {
    if (!looksLikeDirectory(entry[0])) return false;
    return variant_ == Dos2Variant::MyDos || holdsDirectory(le16(entry + 3));
}

// Eight sectors on the disk, clear of the tables, marked used, holding slots as a directory does.
bool Dos2Fs::holdsDirectory(std::uint32_t first) const {
    if (!isDirectoryRange(first)) return false;
    for (std::uint32_t s = first; s < first + directorySectors; ++s) {
        if (isFree(s)) return false;
    }
    return holdsDirectorySlots(first);
}

// A deleted entry keeps the count and first sector: a MyDOS directory's are 8 sectors that hold
// a directory rather than the chain of an 8-sector file.
bool Dos2Fs::wasDirectory(const std::uint8_t* entry, bool wideLinks) const {
    const std::uint32_t first = le16(entry + 3);
    if (le16(entry + 1) != directorySectors || !isDirectoryRange(first) ||
        !holdsDirectorySlots(first)) {
        return false;
    }
    const ChainWalk chain = walkChain(first, wideLinks);
    return chain.broken || chain.sectors.size() != directorySectors;
}

bool Dos2Fs::isDirectoryRange(std::uint32_t first) const {
    if (first < firstDirectorySector || first + directorySectors - 1 > maxSector_) return false;
    for (std::uint32_t s = first; s < first + directorySectors; ++s) {
        if (isSystemSector(s)) return false;
    }
    return true;
}

// Slots up to the first never-used one deleted or fitting the disk, and nothing behind it: the
// DOS writes directory sectors zeroed, and file data rarely looks like that.
bool Dos2Fs::holdsDirectorySlots(std::uint32_t first) const {
    bool ended = false;
    for (std::uint32_t n = 0; n < directorySlots; ++n) {
        const std::uint8_t* entry = sectorBytes(first + n / 8).data() + (n % 8) * entrySize;
        ended = ended || entry[0] == 0;
        if (ended) {
            if (std::any_of(entry, entry + entrySize, [](std::uint8_t b) { return b != 0; })) {
                return false;
            }
        } else if ((entry[0] & flagDeleted) == 0 && !entryFitsDisk(entry, image->sectorCount)) {
            return false;
        }
    }
    return true;
}

bool Dos2Fs::isEnterable(std::uint32_t first, std::uint32_t directory) const {
    return first != 0 && first <= image->sectorCount &&
           first + directorySectors - 1 <= maxSector_ && first != directory;
}

bool Dos2Fs::isSystemSector(std::uint32_t s) const {
    const bool vtocPart = s <= vtocSector && s + vtocSectors_ > vtocSector;
    const auto root = dirSectors(0);
    return vtocPart || std::find(root.begin(), root.end(), s) != root.end() ||
           (variant_ == Dos2Variant::Dos25 && s == dos25SecondVtoc);
}

std::vector<bool> Dos2Fs::closedOwners() const {
    std::vector<bool> owned(image->sectorCount + 1, false);
    for (std::uint32_t k = 0; k < vtocSectors_ && k < vtocSector; ++k)
        owned[vtocSector - k] = true;
    for (std::uint32_t s : dirSectors(0))
        owned[s] = true;
    if (variant_ == Dos2Variant::Dos25 && image->sectorCount >= dos25SecondVtoc) {
        owned[dos25SecondVtoc] = true;
    }
    std::set<std::uint32_t> entered{0, rootFirstSector};
    markClosedOwners(0, 0, owned, entered);
    return owned;
}

void Dos2Fs::markClosedOwners(std::uint32_t directory, int depth, std::vector<bool>& owned,
                              std::set<std::uint32_t>& entered) const {
    if (depth > maxDirectoryDepth) return;
    const std::uint32_t slots = slotCount(directory);
    for (std::uint32_t n = 0; n < slots; ++n) {
        const std::uint8_t* entry = entryAt(directory, n);
        const std::uint8_t flags = entry[0];
        if (flags == 0) break;
        if ((flags & flagDeleted) || isLeftOpen(flags)) continue;
        if (!isDirectoryEntry(entry)) {
            for (std::uint32_t s : fileChain(entry).sectors)
                owned[s] = true;
            continue;
        }
        const std::uint32_t d = le16(entry + 3);
        if (!isEnterable(d, directory) || !entered.insert(d).second) continue;
        for (std::uint32_t s : dirSectors(d))
            owned[s] = true;
        markClosedOwners(d, depth + 1, owned, entered);
    }
}

std::uint8_t Dos2Fs::liveFlags(const std::vector<std::uint32_t>& sectors, bool wideLinks) const {
    if (variant_ == Dos2Variant::Dos1) return flagInUse;
    const bool high = std::any_of(sectors.begin(), sectors.end(),
                                  [](std::uint32_t s) { return s >= dos2MappedSectors; });
    if (variant_ == Dos2Variant::Dos25 && high) return dos25HighFileFlags;
    return static_cast<std::uint8_t>(flagInUse | flagWrittenByDos2 |
                                     (wideLinks ? flagWideLinks : 0));
}

}  // namespace atr
