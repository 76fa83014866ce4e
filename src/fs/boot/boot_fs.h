#pragma once
// Disks and tapes without a file system, shown as a few virtual files: the boot code, the whole
// image, the programs of a NoDOS disk, the files of a tape.
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "image/disk_image.h"

namespace atr {

class BootFs : public ReadOnlyFs {
public:
    using ReadOnlyFs::ReadOnlyFs;

    std::string dosName() const override;
    bool hasSubdirectories() const override { return false; }
    bool hasTimestamps() const override { return false; }
    std::vector<DirEntry> listDirectory(bool includeDeleted) const override;
    Bytes readFile(const DirEntry& entry) const override;
    std::uint32_t freeSectors() const override { return 0; }
    std::uint32_t bytesPerDataSector() const override { return 128; }
    // On a NoDOS disk what its loader and menu rely on (the listing would stop at the first
    // fault); elsewhere the damaged files.
    std::vector<Finding> checkConsistency() const override;
};

// The boot records without their 6-byte header: from the first tape file of a tape, else from
// the disk's first sectors. Empty when there are none.
Bytes bootCode(const DiskImage& image);

}  // namespace atr
