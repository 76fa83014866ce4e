#pragma once
// Where DOS XE keeps its volume fields: 256-byte clusters (cluster k is sector k, or sectors 2k
// and 2k + 1 on 128-byte disks), the volume fields in sector 1 and the allocation header in
// cluster 4.
#include <cstdint>

namespace atr::dosxe {

constexpr std::uint32_t clusterBytes = 256;

constexpr std::uint64_t clusterFirstSector(std::uint32_t cluster, std::uint32_t sectorSize) {
    return sectorSize == 128 ? 2 * std::uint64_t{cluster} : cluster;
}

// Sector 1: +24/+25 clusters in total, +29 the root directory's first cluster, +34 "R" (bit 7
// either), +46/+47 the sector size, high byte first.
constexpr std::uint32_t bootTotalClusters = 24;
constexpr std::uint32_t bootRootCluster = 29;
constexpr std::uint32_t bootVolumeMark = 34;
constexpr std::uint32_t bootSectorSize = 46;
constexpr std::uint8_t volumeMark = 0x52;

// Cluster 4: +2/+3 clusters in total, +4/+5 free clusters, +6 the allocation map, one bit per
// cluster (0x80 >> k % 8 of byte k / 8), set when free.
constexpr std::uint32_t allocationCluster = 4;
constexpr std::uint32_t allocationTotal = 2;
constexpr std::uint32_t allocationFree = 4;
constexpr std::uint32_t allocationMap = 6;

}  // namespace atr::dosxe
