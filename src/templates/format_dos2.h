#pragma once
// Empty file systems of the DOS 2 family, laid out as each DOS formats a disk: the VTOC with its
// free map and counters in sector 360 (and beyond), an empty directory in sectors 361-368.
#include <cstdint>

#include "image/disk_image.h"

namespace atr {

enum class Dos2Layout {
    Dos1,     // VTOC code 1, one boot sector, free map of sectors 0-719
    Dos2,     // VTOC code 2, free map of sectors 0-719
    Dos25,    // DOS 2 map plus the second VTOC in sector 1024 for sectors 720-1023
    MyDos,    // one free map over the whole disk, running down from sector 360
    LiteDos,  // one bit per cluster
};

// Writes the empty file system into a zeroed image. `myDosMarkedBoot`: the boot sector carries
// MyDOS's "M", which lets the VTOC code of a MyDOS disk be 2 (it is 3 or more otherwise).
void formatDos2Family(DiskImage& image, Dos2Layout layout, std::uint32_t clusterSize,
                      bool myDosMarkedBoot);

}  // namespace atr
