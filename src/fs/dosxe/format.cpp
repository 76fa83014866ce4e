// An empty DOS XE volume: the volume fields in sector 1, the allocation header in cluster 4,
// and clusters 0 to 5 in use (boot, DOS area, allocation header, the empty root directory).
#include "fs/dosxe/dosxe_fs.h"
#include "fs/dosxe/dosxe_layout.h"
#include "image/disk_image.h"

namespace atr {

using namespace dosxe;

namespace {

constexpr std::uint32_t rootCluster = 5;

// Cluster 0 holds no data.
std::uint32_t clusterCount(const DiskImage& image) {
    return lastClusterHeld(image.sectorCount, image.sectorSize) + 1;
}

std::uint8_t& clusterByte(DiskImage& image, std::uint32_t cluster, std::uint32_t offset) {
    const auto first = static_cast<std::uint32_t>(clusterFirstSector(cluster, image.sectorSize));
    return image.sector(first + offset / image.sectorSize)[offset % image.sectorSize];
}

}  // namespace

void DosXeFs::format(DiskImage& image) {
    const std::uint32_t total = clusterCount(image);
    std::uint8_t* boot = image.sector(1).data();
    putLe16(boot + bootTotalClusters, total);
    boot[bootRootCluster] = rootCluster;
    boot[bootVolumeMark] = volumeMark;
    boot[bootSectorSize] = static_cast<std::uint8_t>(image.sectorSize >> 8);
    boot[bootSectorSize + 1] = static_cast<std::uint8_t>(image.sectorSize & 0xFF);

    putLe16(&clusterByte(image, allocationCluster, allocationTotal), total);
    putLe16(&clusterByte(image, allocationCluster, allocationFree), total - (rootCluster + 1));
    for (std::uint32_t cluster = rootCluster + 1; cluster < total; ++cluster) {
        clusterByte(image, allocationCluster, allocationMap + cluster / 8) |=
            static_cast<std::uint8_t>(0x80 >> (cluster % 8));
    }
}

}  // namespace atr
