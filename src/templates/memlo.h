#pragma once
// The drives-and-buffers configuration in the boot sectors of eight DOS families, which decides
// MEMLO, and the fixed MEMLO of NoDOS and FreeDOS disks. Works on raw sectors, not through an
// engine.
#include <optional>
#include <string>

#include "image/disk_image.h"

namespace atr {

struct MemloState {
    std::string dosLabel;
    int buffers = 0;     // sector buffers; -1 when MEMLO is fixed
    int driveMask = -1;  // drive bits (bit k: drive k + 1) when the drives are configurable
    int driveCount = 8;  // drives that may be enabled
    int memlo = 0;
    // Atari DOS 2.5 reserves the buffer of drive 8, its RAM disk, only on a 130XE: then `memlo`
    // is the figure on a 130XE and this one that on an 800XL. -1: the same on every machine.
    int memloWithoutRamDisk = -1;
};

// Which machine the figure is for, after "MEMLO $XXXX": empty when every machine gives it.
std::string memloMachineText(const MemloState& state);

// The profile table first, then the fixed-MEMLO identification; nothing when neither knows the
// disk. Never fails: damaged or short boot sectors simply match nothing.
std::optional<MemloState> recogniseMemlo(const DiskImage& image);

// Stores the drive mask (byte 10) and then the buffers (byte 9) of sector 1; -1 leaves a byte
// alone. The drive byte is already stored when the buffer check fails.
void setMemlo(DiskImage& image, int driveMask, int buffers);

}  // namespace atr
