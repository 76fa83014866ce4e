// DOS XE. Sector 1: +0 $58, +1 3, +7 1840, and the volume fields, directory entries and maps of
// dosxe_layout.h.
#include "fs/dosxe/dosxe_fs.h"

#include <algorithm>

#include "fs/dosxe/dosxe_layout.h"
#include "fs/names.h"
#include "image/disk_image.h"

namespace atr {

using namespace dosxe;

namespace {

// The root is level 0, so directories at level 16 are still read and those at 17 are not.
constexpr int deepestLevel = 16;

// +45: bits 7-1 year (below 87: 2000s), bit 0 month bit 3; +46: bits 7-5 month bits 0-2,
// bits 4-0 day. A date counts only with a month of 1-12 and a day; the hour is then noon.
fileTime entryDate(const std::uint8_t* entry) {
    // For bytes $B1 and $65 the month is 1 * 8 + 3 = 11, the day 5 and the year 88, so 1988. A
    // year field of 5 gives 2005.
    const int month = (entry[45] & 1) * 8 + (entry[46] >> 5);
    const int day = entry[46] & 0x1F;
    if (month < 1 || month > 12 || day == 0) return {};
    const int half = entry[45] >> 1;
    return fileTime{half + (half < 87 ? 2000 : 1900), month, day, 12, 0, 0};
}

// Throws AtrError when the disk is too small to hold the allocation cluster; isDosXeDisk relies on
// that.
std::uint32_t totalClusters(const DiskImage& image) {
    return le16(readDosXeCluster(image, allocationCluster).data() + allocationTotal);
}

// The fields an entry gives by itself (not its place in the tree).
DirEntry entryFields(const std::uint8_t* raw, std::uint16_t sectorSize) {
    const std::uint8_t flags = raw[0];
    DirEntry entry;
    entry.fileName = displayName(raw + 1, raw + 9);
    entry.isDeleted = (flags & flagDeleted) != 0;
    // Deletion overrides the other flags: a deleted directory is reported as a plain file, with
    // the size its entry gives.
    entry.isDirectory = !entry.isDeleted && (flags & flagDirectory);
    entry.isLocked = !entry.isDeleted && (flags & flagLocked);
    entry.size = entry.isDirectory ? 0 : entryFileSize(raw);
    // A file starts from the word at +12 plus one, then adds one for each nonzero map word: a word
    // of 2 and one map make 4 clusters. A directory counts just its nonzero map words.
    std::uint32_t clusters = entry.isDirectory ? 0 : le16(raw + 12) + 1u;
    for (std::uint32_t i = 0; i < mapWords; ++i)
        clusters += entryMapWord(raw, i) != 0;
    entry.sectorCount = clusters * sectorsPerCluster(sectorSize);
    // Despite the field's name this is a cluster number: a file's first map, or the first cluster
    // of a directory, which listEntry descends into.
    entry.firstSector = entryMapWord(raw, 0);
    entry.time = entryDate(raw);
    return entry;
}

}  // namespace

// Joins two sectors on a 128-byte disk and takes one otherwise, so callers see clusterBytes bytes
// either way. Throws AtrError if any part lies off the disk.
Bytes readDosXeCluster(const DiskImage& image, std::uint32_t cluster) {
    const std::uint64_t first = clusterFirstSector(cluster, image.sectorSize);
    const std::uint64_t last = image.sectorSize == 128 ? first + 1 : first;
    if (first == 0 || last > image.sectorCount) {
        throw AtrError("cluster " + std::to_string(cluster) + " out of range");
    }
    Bytes bytes;
    for (std::uint64_t n = first; n <= last; ++n) {
        const auto sector = image.sector(static_cast<std::uint32_t>(n));
        bytes.insert(bytes.end(), sector.begin(), sector.end());
    }
    bytes.resize(clusterBytes, 0);  // a short boot sector
    return bytes;
}

bool isDosXeDisk(const DiskImage& image) {
    const std::uint16_t sectorSize = image.sectorSize;
    if (sectorSize != 128 && sectorSize != 256) return false;
    const auto boot = image.sector(1);
    if (boot[0] != 0x58 || boot[1] != 3 || le16(&boot[7]) != 1840) return false;
    // The top bit of the volume mark is ignored. The sector size is stored high byte first, unlike
    // the le16 fields: 256 is 1, 0.
    if ((boot[bootVolumeMark] & 0x7F) != volumeMark ||
        boot[bootSectorSize] * 256 + boot[bootSectorSize + 1] != sectorSize) {
        return false;
    }
    try {
        // The cluster total is kept in both the boot sector and the allocation cluster, and the
        // two must agree.
        return totalClusters(image) == le16(&boot[bootTotalClusters]);
    } catch (const AtrError&) {
        return false;  // no allocation header: not DOS XE
    }
}

std::vector<DirEntry> DosXeFs::listDirectory(bool includeDeleted) const {
    // Signed 64-bit arithmetic turns a total of 0 into -1, so no cluster is valid and the list is
    // empty; unsigned, it would wrap to a huge limit.
    Listing listing{includeDeleted, std::int64_t{totalClusters(*image)} - 1, {}, {}};
    listDirectoryAt({image->sector(1)[bootRootCluster], "", 0}, listing);
    return std::move(listing.entries);
}

// Each directory's chain ends at a cluster already listed as a directory, so the whole listing
// reads every cluster at most once; nesting ends below level 16.
void DosXeFs::listDirectoryAt(const Directory& directory, Listing& listing) const {
    // A directory below the limit still appears as an entry in its parent; its contents are left
    // out without a damage mark.
    if (directory.level > deepestLevel) return;
    // The insert both tests and marks the cluster, which ends looping chains. It comes last so
    // that numbers off the disk are not recorded.
    for (std::uint32_t cluster = directory.firstCluster;
         cluster != 0 && cluster <= listing.lastValidCluster &&
         listing.directoryClusters.insert(cluster).second;) {
        const Bytes bytes = readDosXeCluster(*image, cluster);
        for (std::uint32_t i = 0; i < entriesPerCluster; ++i) {
            const std::uint8_t* raw = &bytes[i * entrySize];
            // Ends this cluster's entries; the chain still goes on to the next cluster.
            if (raw[0] == 0) break;
            listEntry(raw, cluster, i, directory, listing);
        }
        cluster = le16(&bytes[nextClusterOffset]);
    }
}

void DosXeFs::listEntry(const std::uint8_t* raw, std::uint32_t cluster, std::uint32_t index,
                        const Directory& directory, Listing& listing) const {
    const std::uint8_t flags = raw[0];
    // An entry with both the deleted and in-use flags is left out even when deleted entries are
    // wanted.
    if ((flags & flagDeleted) && (flags & flagInUse)) return;
    if ((flags & flagDeleted) && !listing.includeDeleted) return;
    DirEntry entry = entryFields(raw, image->sectorSize);
    entry.path = directory.prefix + entry.fileName;
    // readFile needs this cluster and index to find the raw entry again.
    entry.dirLocation = cluster;
    entry.entryIndex = index;
    const std::uint32_t subdirectory = entry.firstSector;
    const bool descend =
        entry.isDirectory && subdirectory != 0 && subdirectory != directory.firstCluster;
    // A second way into a directory already listed is a cross-link: shown, not followed.
    if (descend && listing.directoryClusters.contains(subdirectory)) entry.isDamaged = true;
    // Added before descending, so a directory precedes its contents.
    listing.entries.push_back(entry);
    if (!descend || entry.isDamaged) return;
    // An index is kept because the recursion appends to the vector, which may move its elements
    // and leave a reference dangling.
    const std::size_t at = listing.entries.size() - 1;
    try {
        listDirectoryAt({subdirectory, entry.path + "\\", directory.level + 1}, listing);
    } catch (const AtrError&) {
        // Entries listed before the failed read stay, and the rest of the parent is still listed.
        listing.entries[at].isDamaged = true;
    }
}

// Follows two levels, from the entry's map words to map clusters to data clusters, until size
// bytes are gathered. The size and maps come from the disk, not from the passed entry.
Bytes DosXeFs::readFile(const DirEntry& entry) const {
    if (entry.isDirectory) throw AtrError("is a directory");
    if (entry.entryIndex >= entriesPerCluster) throw AtrError("directory entry out of range");
    const Bytes directory = readDosXeCluster(*image, entry.dirLocation);
    const std::uint8_t* raw = &directory[entry.entryIndex * entrySize];
    const std::uint32_t size = entryFileSize(raw);
    Bytes data;
    for (std::uint32_t i = 0; i < mapWords && data.size() < size && entryMapWord(raw, i) != 0;
         ++i) {
        const Bytes map = readDosXeCluster(*image, entryMapWord(raw, i));
        for (std::uint32_t j = 0; j < wordsPerMap && data.size() < size; ++j) {
            const std::uint32_t dataCluster = le16(&map[2 * j]);
            // A zero word ends this map, but the next map is still tried.
            if (dataCluster == 0) break;
            const Bytes bytes = readDosXeCluster(*image, dataCluster);
            // The last cluster gives just the remainder: with a payload of 250, a size of 600
            // takes 250, 250 and 100.
            const std::size_t take = std::min<std::size_t>(clusterPayload, size - data.size());
            data.insert(data.end(), bytes.begin(),
                        bytes.begin() + static_cast<std::ptrdiff_t>(take));
        }
    }
    // A deleted file returns whatever its maps still reach; a live one must be complete.
    if (data.size() < size && !entry.isDeleted) {
        throw AtrError("file is shorter than its directory entry: " + entry.path);
    }
    return data;
}

// Converts the stored free counter to sectors without counting the map: 10 free clusters are 20
// sectors on a 128-byte disk, 10 on a 256-byte one.
std::uint32_t DosXeFs::freeSectors() const {
    const std::uint32_t freeClusters =
        le16(readDosXeCluster(*image, allocationCluster).data() + allocationFree);
    return image->sectorSize == 128 ? 2 * freeClusters : freeClusters;
}

// Two sectors of 125 or one of 250 give a cluster the same payload at either sector size.
std::uint32_t DosXeFs::bytesPerDataSector() const {
    return image->sectorSize == 128 ? 125 : 250;
}

}  // namespace atr
