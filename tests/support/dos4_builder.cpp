/*
 * Lays out a DOS 4 image as numbered clusters, with the directory starting in cluster D and the
 * FAT in the last sectors of cluster D + 1. A file first takes all its clusters, then its data and
 * FAT values are written, and its directory entry comes last. Clusters and directory slots are
 * handed out in rising order and are not reused.
 */
#include "support/dos4_builder.h"

#include <algorithm>
#include <cstring>

namespace atr::test {

Dos4Builder::Dos4Builder(std::uint16_t sectorSize, std::uint32_t sectorCount,
                         std::uint32_t sectorsPerCluster, std::uint32_t directoryCluster,
                         std::uint32_t fatSectors)
    : image_(makeBlankImage(sectorSize, sectorCount)),
      sectorsPerCluster_(sectorsPerCluster),
      directoryCluster_(directoryCluster),
      fatSectors_(fatSectors),
      freeClusters_(sectorCount / sectorsPerCluster - 3) {
    *fatByte(0) = 'R';
    *fatByte(1) = 1;
    *fatByte(3) = static_cast<std::uint8_t>(freeClusters_);
}

std::uint32_t Dos4Builder::firstSectorOf(std::uint32_t cluster) const {
    // Cluster 8 starts at sector 1. Number 128 stands for no sectors, so higher clusters move down
    // by one: with 6 sectors per cluster, 127 starts at 715 and 129 at 721.
    std::uint32_t first = (cluster - 8) * sectorsPerCluster_ + 1;
    if (cluster > 128) first -= sectorsPerCluster_;
    return first;
}

// The FAT is the last F sectors of cluster D + 1.
std::uint8_t* Dos4Builder::fatByte(std::uint32_t index) {
    const std::uint32_t sectorSize = image_.sectorSize;
    const std::uint32_t fatStart =
        firstSectorOf(directoryCluster_) + 2 * sectorsPerCluster_ - fatSectors_;
    return &image_.sector(fatStart + index / sectorSize)[index % sectorSize];
}

void Dos4Builder::setFat(std::uint32_t index, std::uint8_t value) {
    *fatByte(index) = value;
}

std::uint8_t* Dos4Builder::directoryEntry(std::size_t index) {
    const std::size_t offset = index * 16;
    const std::uint32_t sector =
        firstSectorOf(directoryCluster_) + static_cast<std::uint32_t>(offset / image_.sectorSize);
    return &image_.sector(sector)[offset % image_.sectorSize];
}

std::uint32_t Dos4Builder::allocateCluster() {
    // A loop, because skipped numbers can be adjacent: with D = 20, number 20 leads to 21 and then
    // to 22.
    while (nextCluster_ == 128 || nextCluster_ == directoryCluster_ ||
           nextCluster_ == directoryCluster_ + 1) {
        ++nextCluster_;
    }
    --freeClusters_;
    *fatByte(3) = static_cast<std::uint8_t>(freeClusters_);
    return nextCluster_++;
}

void Dos4Builder::addEntry(const std::string& name, const std::string& extension,
                           std::uint8_t flags, std::uint32_t firstCluster,
                           std::uint32_t lastSectorBytes) {
    std::uint8_t* entry = directoryEntry(entries_++);
    entry[0] = flags;
    // Stored minus one, so that a full 256-byte sector fits the byte as 255.
    entry[2] = static_cast<std::uint8_t>(lastSectorBytes - 1);
    entry[3] = static_cast<std::uint8_t>(firstCluster);
    std::memset(entry + 5, ' ', 11);
    std::memcpy(entry + 5, name.data(), std::min<std::size_t>(name.size(), 8));
    std::memcpy(entry + 13, extension.data(), std::min<std::size_t>(extension.size(), 3));
}

std::uint32_t Dos4Builder::addFile(const std::string& name, const std::string& extension,
                                   const Bytes& contents, std::uint8_t flags) {
    const std::size_t sectorSize = image_.sectorSize;
    const std::size_t clusters = (contents.size() + clusterBytes() - 1) / clusterBytes();
    std::vector<std::uint32_t> chain;
    // The whole chain is allocated before any link is written, because each FAT byte holds the
    // number of the following cluster.
    for (std::size_t i = 0; i < clusters; ++i)
        chain.push_back(allocateCluster());
    for (std::size_t i = 0; i < clusters; ++i) {
        const std::size_t start = i * clusterBytes();
        const std::size_t length = std::min<std::size_t>(clusterBytes(), contents.size() - start);
        for (std::size_t at = 0; at < length; at += sectorSize) {
            auto sector = image_.sector(firstSectorOf(chain[i]) +
                                        static_cast<std::uint32_t>(at / sectorSize));
            std::copy_n(contents.begin() + static_cast<std::ptrdiff_t>(start + at),
                        std::min(sectorSize, length - at), sector.begin());
        }
        if (i + 1 < clusters) {
            setFat(chain[i], static_cast<std::uint8_t>(chain[i + 1]));
        } else {
            // The last cluster's FAT byte holds the index of its last used sector instead of a
            // link. With 128-byte sectors, 6 per cluster, 1000 bytes leave 232 for the second
            // cluster, which gives 231 / 128 = 1.
            setFat(chain[i], static_cast<std::uint8_t>((length - 1) / sectorSize));
        }
    }
    // The - 1 and + 1 make a full last sector count as 128 or 256 rather than 0; 1000 bytes in
    // 128-byte sectors give 104.
    const std::size_t lastBytes = (contents.size() - 1) % sectorSize + 1;
    addEntry(name, extension, flags, chain.front(), static_cast<std::uint32_t>(lastBytes));
    return chain.front();
}

}  // namespace atr::test
