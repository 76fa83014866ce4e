#pragma once
// Builds Atari DOS 4 disks in memory: the FAT and directory of a layout, files as cluster
// chains, and raw access for damaged disks.
#include <cstdint>
#include <string>

#include "image/disk_image.h"

namespace atr::test {

class Dos4Builder {
public:
    // Sector size, sector count and the layout's C, D and F.
    Dos4Builder(std::uint16_t sectorSize, std::uint32_t sectorCount,
                std::uint32_t sectorsPerCluster, std::uint32_t directoryCluster,
                std::uint32_t fatSectors);

    // Adds a directory entry and a chain of fresh clusters holding `contents` (at least one
    // byte); returns the first cluster.
    std::uint32_t addFile(const std::string& name, const std::string& extension,
                          const Bytes& contents, std::uint8_t flags = 0x40);
    // A directory entry only, pointing at `firstCluster` with `lastSectorBytes` in its last sector.
    void addEntry(const std::string& name, const std::string& extension, std::uint8_t flags,
                  std::uint32_t firstCluster, std::uint32_t lastSectorBytes);
    void setFat(std::uint32_t index, std::uint8_t value);
    std::uint8_t* directoryEntry(std::size_t index);
    std::uint32_t firstSectorOf(std::uint32_t cluster) const;
    std::uint32_t clusterBytes() const { return sectorsPerCluster_ * image_.sectorSize; }

    DiskImage& image() { return image_; }

private:
    std::uint8_t* fatByte(std::uint32_t index);
    std::uint32_t allocateCluster();

    DiskImage image_;
    std::uint32_t sectorsPerCluster_;
    std::uint32_t directoryCluster_;
    std::uint32_t fatSectors_;
    std::uint32_t nextCluster_ = 9;  // cluster 8 holds the boot sectors
    std::size_t entries_ = 0;
    std::uint32_t freeClusters_;
};

}  // namespace atr::test
