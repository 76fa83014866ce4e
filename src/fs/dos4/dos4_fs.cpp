// DOS 4 files: directory entries (dos4_layout.h) and FAT cluster chains. A FAT entry below 8
// ends the chain: it is the index of the last sector in that cluster.
#include "fs/dos4/dos4_fs.h"

#include <algorithm>

#include "fs/names.h"

namespace atr {

using namespace dos4;

namespace {

constexpr std::uint32_t chainLimit = 256;  // clusters; a longer chain must loop

// Counting index + 1 entries makes a partial entry at the end fail, so callers can read all 16
// bytes of one that passes.
bool entryFits(const Bytes& directory, std::size_t index) {
    return (index + 1) * entrySize <= directory.size();
}

}  // namespace

// Collects a file's data cluster by cluster and catches AtrError itself, so the caller must look
// at the result. An end entry sets isSound; a failed read sets readFailure; an invalid cluster
// number or the limit leaves both unset. Data gathered before the stop is kept in each case.
Dos4Fs::Chain Dos4Fs::walkChain(const std::uint8_t* entry, const Bytes& fat) const {
    const std::size_t sectorSize = image->sectorSize;
    const std::size_t clusterBytes = geometry_.layout().sectorsPerCluster * sectorSize;
    const std::uint32_t sectorsPerCluster = geometry_.layout().sectorsPerCluster;
    Chain chain;
    std::uint32_t cluster = entry[entryFirstCluster];
    try {
        while (geometry_.isValidCluster(cluster) && chain.clusters < chainLimit) {
            // The number comes from a byte and readFat pads to at least 256 bytes, so this index
            // is in range.
            const std::uint8_t next = fat.at(cluster);
            ++chain.clusters;
            const Bytes bytes = geometry_.readClusters(cluster, sectorsPerCluster);
            if (next < Dos4Geometry::firstCluster) {
                // The end entry counts the full sectors before the last one, and the directory
                // stores that last sector's bytes minus 1. With 128-byte sectors, entry 2 and a
                // stored 99 give 2 * 128 + 99 + 1 = 356 bytes. An entry of up to 7 can point past
                // a small cluster, so min keeps the copy inside it.
                const std::size_t used =
                    std::min(clusterBytes, next * sectorSize + entry[entryLastSectorBytes] + 1);
                chain.data.insert(chain.data.end(), bytes.begin(),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(used));
                chain.isSound = true;
                break;
            }
            chain.data.insert(chain.data.end(), bytes.begin(), bytes.end());
            cluster = next;
        }
    } catch (const AtrError& error) {
        chain.readFailure = error.what();
    }
    return chain;
}

std::vector<DirEntry> Dos4Fs::listDirectory(bool includeDeleted) const {
    const Bytes directory = geometry_.readDirectory();
    const Bytes fat = geometry_.readFat();
    std::vector<DirEntry> entries;
    for (std::size_t i = 0; entryFits(directory, i); ++i) {
        const std::uint8_t* raw = &directory[i * entrySize];
        const std::uint8_t flags = raw[0];
        if (flags == 0) break;
        const bool deleted = (flags & flagDeleted) != 0;
        // A deleted entry depends on includeDeleted alone; the skipped flag is tested just for
        // live ones.
        if (deleted ? !includeDeleted : (flags & flagSkipped) != 0) continue;
        DirEntry entry;
        entry.fileName = displayName(raw + 5, raw + 13);
        entry.path = entry.fileName;
        entry.isDeleted = deleted;
        entry.isLocked = !deleted && (flags & flagLocked) != 0;
        entry.firstSector = raw[entryFirstCluster];
        // readFile finds the raw entry again by this index, so it counts skipped entries too.
        entry.entryIndex = static_cast<std::uint32_t>(i);
        // The entry holds no file size, so the whole chain is read to learn it.
        const Chain chain = walkChain(raw, fat);
        entry.size = static_cast<std::uint32_t>(chain.data.size());
        entry.isDamaged = !chain.isSound || !chain.readFailure.empty();
        // Whole clusters are counted, however little the last one holds: 2 clusters of 6 sectors
        // give 12.
        entry.sectorCount =
            entry.isDamaged ? 0 : chain.clusters * geometry_.layout().sectorsPerCluster;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Reads the entry again from the disk by entryIndex; the size and damage mark in the passed entry
// are not consulted.
Bytes Dos4Fs::readFile(const DirEntry& entry) const {
    const Bytes directory = geometry_.readDirectory();
    if (!entryFits(directory, entry.entryIndex)) throw AtrError("directory entry out of range");
    Chain chain = walkChain(&directory[entry.entryIndex * entrySize], geometry_.readFat());
    if (!chain.readFailure.empty()) throw AtrError(chain.readFailure);
    // A deleted file may have lost part of its chain, so what was gathered is returned. A failed
    // read has already thrown above, deleted or not.
    if (!chain.isSound && !entry.isDeleted) {
        throw AtrError("damaged cluster chain in " + entry.path);
    }
    return std::move(chain.data);
}

// Relies on the FAT's own counter byte rather than scanning its entries.
std::uint32_t Dos4Fs::freeSectors() const {
    return geometry_.layout().sectorsPerCluster * geometry_.readFat()[fatFreeClusters];
}

// Tries the layouts that suit the sector size and count, and the first consistent one wins, so
// candidate order matters. Other sector sizes leave the list empty and give nullopt.
std::optional<Dos4Layout> detectDos4Layout(const DiskImage& image) {
    // C, D, F for single density, enhanced density, and double density up to 720 sectors.
    constexpr Dos4Layout single{6, 66, 1};
    constexpr Dos4Layout enhanced{6, 92, 2};
    constexpr Dos4Layout doubleSmall{3, 126, 1};
    std::vector<Dos4Layout> candidates;
    if (image.sectorSize == 128) {
        // Above 720 sectors the enhanced layout goes first, with single as the fallback.
        if (image.sectorCount > 720) candidates.push_back(enhanced);
        candidates.push_back(single);
    } else if (image.sectorSize == 256) {
        candidates.push_back(image.sectorCount <= 720 ? doubleSmall : single);
    }
    for (const Dos4Layout& layout : candidates) {
        try {
            if (Dos4Geometry(image, layout).isConsistent()) return layout;
        } catch (const AtrError&) {
            // A layout that does not fit the disk is simply not this disk's layout.
        }
    }
    return std::nullopt;
}

}  // namespace atr
