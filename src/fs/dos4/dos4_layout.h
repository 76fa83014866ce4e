#pragma once
// Atari DOS 4 disk layout: clusters of C sectors numbered from 8 (128 skipped), a directory and
// a one-byte-per-cluster allocation table (FAT) in clusters D and D + 1.
#include <cstddef>
#include <cstdint>

#include "image/bytes.h"
#include "image/disk_image.h"

namespace atr {

struct Dos4Layout {
    std::uint32_t sectorsPerCluster;  // C
    std::uint32_t directoryCluster;   // D; the directory and the FAT fill clusters D and D + 1
    std::uint32_t fatSectors;         // F, the last sectors of cluster D + 1
};

namespace dos4 {

// Directory entry (16 bytes): +0 flags ($80 deleted, $20 locked, $01 skipped, 0 ends), +2 bytes
// in the file's last sector minus 1, +3 first cluster, +5 name (8), +13 extension (3).
constexpr std::size_t entrySize = 16;
constexpr std::size_t entryLastSectorBytes = 2;
constexpr std::size_t entryFirstCluster = 3;
constexpr std::uint8_t flagDeleted = 0x80;
constexpr std::uint8_t flagLocked = 0x20;
constexpr std::uint8_t flagSkipped = 0x01;
// FAT: +3 the free clusters.
constexpr std::size_t fatFreeClusters = 3;

}  // namespace dos4

// The geometry of one disk under one layout.
class Dos4Geometry {
public:
    static constexpr std::uint32_t firstCluster = 8;
    static constexpr std::uint32_t skippedCluster = 128;  // a number, not a place on the disk

    Dos4Geometry(const DiskImage& image, Dos4Layout layout);

    const Dos4Layout& layout() const { return layout_; }
    std::uint32_t clusterCount() const;  // K
    std::uint32_t lastCluster() const;   // M
    bool isValidCluster(std::uint32_t cluster) const;
    // The `count` sectors from the first sector of `cluster`, each read as a whole sector
    // ("cluster k out of range" when one leaves the disk).
    Bytes readClusters(std::uint32_t cluster, std::uint32_t count) const;
    Bytes readDirectory() const;
    // The FAT sectors, completed with zeros to at least 256 bytes.
    Bytes readFat() const;
    // Whether the disk is DOS 4 with this layout.
    bool isConsistent() const;

private:
    std::int64_t firstSectorOf(std::uint32_t cluster) const;
    std::uint32_t directorySectors() const;

    const DiskImage* image_;
    Dos4Layout layout_;
};

}  // namespace atr
