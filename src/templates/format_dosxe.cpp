// Sector 1: +24/+25 clusters in total, +29 the root directory's first cluster, +34 "R",
// +46/+47 the sector size, high byte first. Cluster 4: +2/+3 clusters in total, +4/+5 free
// clusters, +6 the allocation map, one bit per cluster, set when free. A directory cluster holds
// five 49-byte entries and at +248/+249 the next cluster (0 at the end).
#include "templates/format_dosxe.h"

namespace atr {

namespace {

constexpr std::uint32_t clusterBytes = 256;
constexpr std::uint32_t allocationCluster = 4;
constexpr std::uint32_t rootCluster = 5;  // clusters 0 to 5: boot, DOS area, allocation, root
constexpr std::size_t mapOffset = 6;
constexpr std::uint8_t volumeMark = 0x52;  // "R"

// Cluster k is sector k, or sectors 2k and 2k + 1 on 128-byte disks; cluster 0 holds no data.
std::uint32_t clusterCount(const DiskImage& image) {
    return image.sectorSize == clusterBytes ? image.sectorCount + 1
                                            : (image.sectorCount - 1) / 2 + 1;
}

std::uint8_t& clusterByte(DiskImage& image, std::uint32_t cluster, std::size_t offset) {
    if (image.sectorSize == clusterBytes) return image.sector(cluster)[offset];
    return image.sector(2 * cluster + static_cast<std::uint32_t>(offset / 128))[offset % 128];
}

}  // namespace

void formatDosXe(DiskImage& image) {
    const std::uint32_t total = clusterCount(image);
    const std::uint32_t free = total - (rootCluster + 1);
    std::uint8_t* boot = image.sector(1).data();
    putLe16(boot + 24, total);
    boot[29] = rootCluster;
    boot[34] = volumeMark;
    boot[46] = static_cast<std::uint8_t>(image.sectorSize >> 8);
    boot[47] = static_cast<std::uint8_t>(image.sectorSize & 0xFF);

    putLe16(&clusterByte(image, allocationCluster, 2), total);
    putLe16(&clusterByte(image, allocationCluster, 4), free);
    for (std::uint32_t cluster = rootCluster + 1; cluster < total; ++cluster) {
        clusterByte(image, allocationCluster, mapOffset + cluster / 8) |=
            static_cast<std::uint8_t>(0x80 >> (cluster % 8));
    }
}

}  // namespace atr
