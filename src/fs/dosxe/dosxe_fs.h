#pragma once
// Read-only engine for Atari DOS XE disks: 256-byte clusters (250 bytes of file data), files
// described by up to twelve map clusters, subdirectories and dates.
#include <set>
#include <string>
#include <vector>

#include "fs/file_system.h"

namespace atr {

class DosXeFs : public ReadOnlyFs {
public:
    using ReadOnlyFs::ReadOnlyFs;

    std::string dosName() const override { return "Atari DOS XE"; }
    bool hasSubdirectories() const override { return true; }
    bool hasTimestamps() const override { return true; }
    std::vector<DirEntry> listDirectory(bool includeDeleted) const override;
    Bytes readFile(const DirEntry& entry) const override;
    std::uint32_t freeSectors() const override;
    std::uint32_t bytesPerDataSector() const override;
    std::vector<Finding> checkConsistency() const override;  // dosxe_check.cpp

    // Writes an empty volume into a zeroed image of 128- or 256-byte sectors whose boot sectors
    // are in place.
    static void format(DiskImage& image);  // format.cpp

private:
    struct Listing {
        bool includeDeleted;
        std::int64_t lastValidCluster;
        std::set<std::uint32_t> directoryClusters;  // every cluster listed as a directory
        std::vector<DirEntry> entries;
    };
    // The directory being listed: its first cluster, its path prefix and nesting level.
    struct Directory {
        std::uint32_t firstCluster;
        std::string prefix;
        int level;
    };

    struct CheckWalk;

    void listDirectoryAt(const Directory& directory, Listing& listing) const;
    void listEntry(const std::uint8_t* raw, std::uint32_t cluster, std::uint32_t index,
                   const Directory& directory, Listing& listing) const;
};

// Cluster k of a DOS XE disk: sector k on 256-byte sectors, sectors 2k and 2k + 1 on 128-byte
// sectors ("cluster k out of range" when a sector is 0 or past the disk).
Bytes readDosXeCluster(const DiskImage& image, std::uint32_t cluster);

// The recognition test: the sector 1 signature and a readable cluster 4 agreeing with it.
bool isDosXeDisk(const DiskImage& image);

}  // namespace atr
