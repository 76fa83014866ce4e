#pragma once
// Where DOS XE keeps its volume fields: 256-byte clusters (cluster k is sector k, or sectors 2k
// and 2k + 1 on 128-byte disks), the volume fields in sector 1 and the allocation header in
// cluster 4.
#include <cstddef>
#include <cstdint>

#include "image/bytes.h"

namespace atr::dosxe {

constexpr std::uint32_t clusterBytes = 256;

constexpr std::uint64_t clusterFirstSector(std::uint32_t cluster, std::uint32_t sectorSize) {
    return sectorSize == 128 ? 2 * std::uint64_t{cluster} : cluster;
}

constexpr std::uint32_t sectorsPerCluster(std::uint32_t sectorSize) {
    return sectorSize == 128 ? 2 : 1;
}

// The last cluster an image of `sectorCount` sectors holds whole (cluster 0 holds no data).
constexpr std::uint32_t lastClusterHeld(std::uint32_t sectorCount, std::uint32_t sectorSize) {
    return sectorSize == 128 ? (sectorCount - 1) / 2 : sectorCount;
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

// Directory cluster: five 49-byte entries, +248 the next cluster (0 ends). Entry: +0 flags,
// +1 name (8), +9 extension (3), +12 full 250-byte clusters, +14 bytes in the last cluster, +19
// twelve map-cluster words (a directory: its first cluster), +45 date. Map cluster: 125 data
// cluster words, 0 ends.
constexpr std::uint32_t clusterPayload = 250;
constexpr std::size_t entrySize = 49;
constexpr std::uint32_t entriesPerCluster = 5;
constexpr std::size_t nextClusterOffset = 248;
constexpr std::uint32_t mapWords = 12;
constexpr std::uint32_t wordsPerMap = 125;

constexpr std::uint8_t flagDeleted = 0x80;
constexpr std::uint8_t flagInUse = 0x40;
constexpr std::uint8_t flagLocked = 0x02;
constexpr std::uint8_t flagDirectory = 0x01;

inline std::uint32_t entryFileSize(const std::uint8_t* entry) {
    return le16(entry + 12) * clusterPayload + entry[14];
}

inline std::uint32_t entryMapWord(const std::uint8_t* entry, std::uint32_t i) {
    return le16(entry + 19 + 2 * i);
}

}  // namespace atr::dosxe
