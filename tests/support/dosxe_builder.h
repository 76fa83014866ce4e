#pragma once
// Builds Atari DOS XE disks in memory: sector 1, the allocation header in cluster 4, directory
// clusters, files with map and data clusters, subdirectories and dates.
#include <cstdint>
#include <string>

#include "image/disk_image.h"

namespace atr::test {

class DosXeBuilder {
public:
    static constexpr std::uint32_t rootCluster = 5;

    // 128- or 256-byte sectors; the disk has one cluster per 256 bytes.
    DosXeBuilder(std::uint16_t sectorSize, std::uint32_t sectorCount);

    // Adds a file to the directory that starts at `directoryCluster`; returns its first map
    // cluster (0 for an empty file). `date` holds the two date bytes of the entry.
    std::uint32_t addFile(std::uint32_t directoryCluster, const std::string& name,
                          const std::string& extension, const Bytes& contents,
                          std::uint8_t flags = 0x40, std::uint16_t date = 0);
    // Adds a subdirectory; returns its first cluster.
    std::uint32_t addDirectory(std::uint32_t directoryCluster, const std::string& name,
                               std::uint8_t flags = 0x41);
    // A 49-byte entry with flags and name, the rest zero.
    static Bytes entry(const std::string& name, const std::string& extension, std::uint8_t flags);
    // Puts the entry into the first free slot of the directory cluster; returns the slot.
    std::uint32_t addEntry(std::uint32_t directoryCluster, const Bytes& entry);

    // Links a fresh cluster after `lastCluster` of a directory's chain; returns it.
    std::uint32_t extendDirectory(std::uint32_t lastCluster);
    // Sets the next-cluster link (bytes 248-249) of a directory cluster.
    void linkDirectory(std::uint32_t from, std::uint32_t to);

    // The bytes of cluster k (both sectors when sectors are 128 bytes) written back by `write`.
    Bytes cluster(std::uint32_t k) const;
    void writeCluster(std::uint32_t k, const Bytes& bytes);
    std::uint32_t allocateCluster();
    // The cluster's bit in the allocation map (set when free); the free counter is left as is.
    void setFree(std::uint32_t k, bool free);
    void setFreeCounter(std::uint32_t clusters);
    std::uint32_t totalClusters() const { return totalClusters_; }

    DiskImage& image() { return image_; }

private:
    void setFreeClusters();

    DiskImage image_;
    std::uint32_t totalClusters_;
    std::uint32_t nextCluster_ = rootCluster + 1;
};

}  // namespace atr::test
