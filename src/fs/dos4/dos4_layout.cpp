// DOS 4 geometry and the consistency test that decides whether a disk is DOS 4.
// FAT: +0 "R" or "C", +1 nonzero exactly when +3 is, +2 0, +3 free clusters, +4..+7 0,
// +k the entry of cluster k. Directory entry (16 bytes): +0 flags, 0 ends the directory.
#include "fs/dos4/dos4_layout.h"

#include <algorithm>

#include "fs/atr_error.h"

namespace atr {

namespace {

using dos4::entrySize;

constexpr std::size_t fatMinimum = 256;

bool fatHeaderIsSound(const Bytes& fat) {
    if (fat[0] != 'R' && fat[0] != 'C') return false;
    if (fat[2] != 0 || fat[4] != 0 || fat[5] != 0 || fat[6] != 0 || fat[7] != 0) return false;
    return (fat[1] == 0) == (fat[3] == 0);
}

// After the first entry whose flags are 0, every byte of the directory must be 0.
bool directoryIsSound(const Bytes& directory) {
    if (directory.size() < entrySize) return false;
    const std::uint8_t firstFlags = directory[0];
    if (firstFlags != 0x00 && firstFlags != 0x40 && firstFlags != 0x60 && firstFlags != 0x80) {
        return false;
    }
    for (std::size_t at = 0; at + entrySize <= directory.size(); at += entrySize) {
        if (directory[at] != 0) continue;
        return std::all_of(directory.begin() + static_cast<std::ptrdiff_t>(at), directory.end(),
                           [](std::uint8_t byte) { return byte == 0; });
    }
    return true;
}

}  // namespace

Dos4Geometry::Dos4Geometry(const DiskImage& image, Dos4Layout layout)
    : image_(&image), layout_(layout) {}

std::uint32_t Dos4Geometry::clusterCount() const {
    return image_->sectorCount / layout_.sectorsPerCluster;
}

// There are always K clusters: when the numbers pass 128, one more number is needed.
std::uint32_t Dos4Geometry::lastCluster() const {
    const std::uint32_t last = clusterCount() + firstCluster - 1;
    return last < skippedCluster ? last : last + 1;
}

bool Dos4Geometry::isValidCluster(std::uint32_t cluster) const {
    return cluster >= firstCluster && cluster <= lastCluster() && cluster != skippedCluster;
}

std::int64_t Dos4Geometry::firstSectorOf(std::uint32_t cluster) const {
    const std::int64_t c = layout_.sectorsPerCluster;
    std::int64_t first = (std::int64_t{cluster} - firstCluster) * c + 1;
    if (cluster > skippedCluster) first -= c;
    return first;
}

Bytes Dos4Geometry::readClusters(std::uint32_t cluster, std::uint32_t count) const {
    const std::int64_t first = firstSectorOf(cluster);
    const std::uint16_t sectorSize = image_->sectorSize;
    Bytes bytes;
    bytes.reserve(std::size_t{count} * sectorSize);
    for (std::int64_t n = first; n < first + count; ++n) {
        if (n < 1 || n > image_->sectorCount) {
            throw AtrError("cluster " + std::to_string(cluster) + " out of range");
        }
        const auto sector = image_->sector(static_cast<std::uint32_t>(n));
        bytes.insert(bytes.end(), sector.begin(), sector.end());
        bytes.resize(bytes.size() + (sectorSize - sector.size()), 0);  // short boot sectors
    }
    return bytes;
}

std::uint32_t Dos4Geometry::directorySectors() const {
    return 2 * layout_.sectorsPerCluster - layout_.fatSectors;
}

Bytes Dos4Geometry::readDirectory() const {
    return readClusters(layout_.directoryCluster, directorySectors());
}

Bytes Dos4Geometry::readFat() const {
    Bytes both = readClusters(layout_.directoryCluster, 2 * layout_.sectorsPerCluster);
    Bytes fat(both.begin() + static_cast<std::ptrdiff_t>(directorySectors()) * image_->sectorSize,
              both.end());
    if (fat.size() < fatMinimum) fat.resize(fatMinimum, 0);
    return fat;
}

bool Dos4Geometry::isConsistent() const {
    const std::uint32_t c = layout_.sectorsPerCluster;
    const std::uint32_t d = layout_.directoryCluster;
    if (clusterCount() + 7 >= 256) return false;  // cluster numbers are bytes
    std::uint32_t fatEnd = c * (d - 6);
    if (d + 2 > skippedCluster) fatEnd -= c;
    if (image_->sectorCount < fatEnd) return false;
    return fatHeaderIsSound(readFat()) && directoryIsSound(readDirectory());
}

}  // namespace atr
