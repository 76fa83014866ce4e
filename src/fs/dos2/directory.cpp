// Directories. A directory is a list of sectors of which only the first 128 bytes are used, as
// 8 entries of 16 bytes:
//   +0 flags (dos2_layout.h)
//   +1 sector count, +3 first sector, +5 name (8 bytes), +13 extension (3 bytes)
// The root is sectors 361-368 (LiteDOS: see rootSectors); a MyDOS subdirectory is the 8 sectors
// from its entry's first sector.
#include <algorithm>
#include <cstring>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "fs/names.h"
#include "image/disk_image.h"

namespace atr {

using namespace dos2;

namespace {

constexpr std::uint32_t slotsPerSector = 8;
constexpr std::uint32_t fileNumberSlots = 64;

// The LiteDOS root: sectors 361 up to the end of the two-cluster block that holds sector 360,
// then that block's sectors below 360.
std::vector<std::uint32_t> liteDosRoot(std::uint32_t clusterSize) {
    const std::uint32_t block = 2 * clusterSize;
    const std::uint32_t blockStart = block * (vtocSector / block);
    std::vector<std::uint32_t> sectors;
    for (std::uint32_t s = rootFirstSector; s <= blockStart + block - 1; ++s)
        sectors.push_back(s);
    for (std::uint32_t s = blockStart; s < vtocSector; ++s)
        sectors.push_back(s);
    return sectors;
}

bool nameMatches(const std::uint8_t* entry, const std::pair<std::string, std::string>& name) {
    return std::memcmp(entry + 5, name.first.data(), 8) == 0 &&
           std::memcmp(entry + 13, name.second.data(), 3) == 0;
}

}  // namespace

std::vector<std::uint32_t> Dos2Fs::dirSectors(std::uint32_t directory) const {
    std::vector<std::uint32_t> sectors;
    if (directory != 0) {
        for (std::uint32_t k = 0; k < directorySectors; ++k)
            sectors.push_back(directory + k);
    } else if (variant_ == Dos2Variant::LiteDos) {
        sectors = liteDosRoot(clusterSize_);
    } else {
        for (std::uint32_t s = rootFirstSector; s <= rootLastSector; ++s)
            sectors.push_back(s);
    }
    std::erase_if(sectors, [this](std::uint32_t s) { return s == 0 || s > image->sectorCount; });
    return sectors;
}

std::uint32_t Dos2Fs::slotCount(std::uint32_t directory) const {
    return static_cast<std::uint32_t>(dirSectors(directory).size()) * slotsPerSector;
}

std::uint8_t* Dos2Fs::entryAt(std::uint32_t directory, std::uint32_t n) {
    const auto sectors = dirSectors(directory);
    if (n / slotsPerSector >= sectors.size()) throw AtrError("directory entry out of range");
    return sectorBytes(sectors[n / slotsPerSector]).data() + (n % slotsPerSector) * entrySize;
}

const std::uint8_t* Dos2Fs::entryAt(std::uint32_t directory, std::uint32_t n) const {
    return const_cast<Dos2Fs*>(this)->entryAt(directory, n);
}

// A live entry says its link format in flagWideLinks; deleting clears that, so for a deleted entry
// the volume's format is the best guess where both formats occur.
bool Dos2Fs::linksOfEntryAreWide(std::uint8_t flags) const {
    if ((flags & flagDeleted) == 0) return (flags & flagWideLinks) != 0;
    return (variant_ == Dos2Variant::MyDos || variant_ == Dos2Variant::LiteDos) && usesWideLinks();
}

bool Dos2Fs::usesWideLinks() const {
    if (variant_ == Dos2Variant::Dos2 || variant_ == Dos2Variant::Dos25) return false;
    if (isFreeDos2) return true;
    const std::uint32_t slots = slotCount(0);
    for (std::uint32_t n = 0; n < slots; ++n) {
        const std::uint8_t* entry = entryAt(0, n);
        const std::uint8_t flags = entry[0];
        if (flags == 0) break;
        if ((flags & flagDeleted) || isDirectoryEntry(entry)) continue;
        return (flags & flagWideLinks) != 0;
    }
    return maxSector_ >= wideLinkVolumeFrom;
}

std::optional<std::uint32_t> Dos2Fs::findLiveByName(std::uint32_t directory, const NameFields& name,
                                                    std::uint32_t skipSlot) const {
    const std::uint32_t slots = slotCount(directory);
    for (std::uint32_t n = 0; n < slots; ++n) {
        const std::uint8_t* entry = entryAt(directory, n);
        if (entry[0] == 0) break;
        if (n != skipSlot && (entry[0] & flagDeleted) == 0 && nameMatches(entry, name)) return n;
    }
    return std::nullopt;
}

bool Dos2Fs::hasLiveEntry(std::uint32_t directory) const {
    const std::uint32_t slots = slotCount(directory);
    for (std::uint32_t n = 0; n < slots; ++n) {
        const std::uint8_t flags = entryAt(directory, n)[0];
        if (flags == 0) break;
        if ((flags & flagDeleted) == 0) return true;
    }
    return false;
}

int Dos2Fs::findFreeSlot(std::uint32_t directory) const {
    std::uint32_t slots = slotCount(directory);
    // A file-number link holds the slot in 6 bits.
    if (!usesWideLinks()) slots = std::min(slots, fileNumberSlots);
    for (std::uint32_t n = 0; n < slots; ++n) {
        const std::uint8_t flags = entryAt(directory, n)[0];
        if (flags == 0 || (flags & flagDeleted)) return static_cast<int>(n);
    }
    return -1;
}

// Behind a never-used slot may lie anything (a directory is read only up to its first flag 0);
// bytes there must not become entries when the slot before them is taken.
std::uint8_t* Dos2Fs::takeSlot(std::uint32_t directory, std::uint32_t slot) {
    std::uint8_t* entry = entryAt(directory, slot);
    if (entry[0] == 0 && slot + 1 < slotCount(directory)) {
        std::uint8_t* behind = entryAt(directory, slot + 1);
        if (behind[0] != 0) std::fill_n(behind, entrySize, 0);
    }
    return entry;
}

DirEntry Dos2Fs::entryRecord(const std::uint8_t* entry, std::uint32_t directory, std::uint32_t n,
                             const std::string& prefix) const {
    DirEntry record;
    const std::uint8_t flags = entry[0];
    record.fileName = displayName(entry + 5, entry + 13);
    record.path = prefix + record.fileName;
    record.isDeleted = (flags & flagDeleted) != 0;
    record.isLocked = !record.isDeleted && (flags & flagLocked) != 0;
    record.sectorCount = le16(entry + 1);
    record.firstSector = le16(entry + 3);
    record.dirLocation = directory;
    record.entryIndex = n;
    return record;
}

void Dos2Fs::listInto(Tree& tree, std::uint32_t directory, int depth, const std::string& prefix,
                      bool includeDeleted) const {
    if (depth > maxDirectoryDepth) return;
    const auto sectors = dirSectors(directory);
    for (std::uint32_t n = 0; n < sectors.size() * slotsPerSector; ++n) {
        const std::uint8_t* entry =
            sectorBytes(sectors[n / slotsPerSector]).data() + (n % slotsPerSector) * entrySize;
        const std::uint8_t flags = entry[0];
        if (flags == 0) break;
        if ((flags & flagDeleted) && !includeDeleted) continue;
        DirEntry record = entryRecord(entry, directory, n, prefix);
        if (!isDirectoryEntry(entry)) {
            if (tree.measuresFiles) {
                const ChainWalk chain = fileChain(entry);
                record.size = chain.byteCount;
                record.isDamaged = chain.broken;
            }
            record.autorunSlot =
                record.isDeleted ? -1 : autorunSlotOf(record.fileName, autorunExtension);
            tree.entries.push_back(std::move(record));
            continue;
        }
        record.isDirectory = true;
        const std::uint32_t d = record.firstSector;
        const bool enterable = isEnterable(d, directory);
        // A directory reached a second time (a loop, or two entries sharing it) is not
        // listed again: on a damaged disk that could repeat without end.
        const bool seen = tree.entered.contains(d);
        record.isDamaged = enterable && seen;
        const std::string path = record.path;
        tree.entries.push_back(std::move(record));
        if (!enterable || seen) continue;
        tree.entered.insert(d);
        tree.directories.emplace_back(upperCase(path), d);
        listInto(tree, d, depth + 1, path + "\\", includeDeleted);
    }
}

Dos2Fs::Tree Dos2Fs::walkTree(bool includeDeleted, bool measuresFiles) const {
    Tree tree;
    tree.measuresFiles = measuresFiles;
    tree.entered = {0, rootFirstSector};
    tree.directories.emplace_back("", 0);
    listInto(tree, 0, 0, "", includeDeleted);
    return tree;
}

std::vector<DirEntry> Dos2Fs::listDirectory(bool includeDeleted) const {
    return walkTree(includeDeleted).entries;
}

std::uint32_t Dos2Fs::resolveDirectory(const std::string& dirPath) const {
    if (dirPath.empty()) return 0;
    if (!hasSubdirectories()) throw AtrError("this DOS has no subdirectories");
    const std::string wanted = upperCase(dirPath);
    for (const auto& [path, first] : walkTree(false, false).directories) {
        if (!path.empty() && path == wanted) return first;
    }
    throw AtrError("directory not found: " + dirPath);
}

}  // namespace atr
