#pragma once
// Read-only engine for Atari DOS 4 disks: one flat directory, files as FAT cluster chains.
#include <optional>
#include <string>
#include <vector>

#include "fs/dos4/dos4_layout.h"
#include "fs/file_system.h"

namespace atr {

class Dos4Fs : public ReadOnlyFs {
public:
    Dos4Fs(DiskImage& image, Dos4Layout layout) : ReadOnlyFs(image), geometry_(image, layout) {}

    std::string dosName() const override { return "Atari DOS 4"; }
    bool hasSubdirectories() const override { return false; }
    bool hasTimestamps() const override { return false; }
    std::vector<DirEntry> listDirectory(bool includeDeleted) const override;
    Bytes readFile(const DirEntry& entry) const override;
    std::uint32_t freeSectors() const override;
    std::uint32_t bytesPerDataSector() const override { return image->sectorSize; }
    std::vector<Finding> checkConsistency() const override;  // dos4_check.cpp

    const Dos4Layout& layout() const { return geometry_.layout(); }

private:
    struct Chain {
        Bytes data;
        std::uint32_t clusters = 0;
        bool isSound = false;
        std::string readFailure;  // the cluster reader's message, when it failed
    };

    Chain walkChain(const std::uint8_t* entry, const Bytes& fat) const;

    struct CheckWalk;

    Dos4Geometry geometry_;
};

// The DOS 4 engine for the first layout whose consistency test the disk passes.
std::optional<Dos4Layout> detectDos4Layout(const DiskImage& image);

}  // namespace atr
