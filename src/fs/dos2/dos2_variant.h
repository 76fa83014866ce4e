#pragma once
// Which member of the Atari DOS 2 family a disk holds, judged from its boot sector, VTOC
// (sector 360) and root directory (sectors 361-368).
#include <cstdint>
#include <optional>

#include "image/disk_image.h"

namespace atr {

// Stored as 0-5 in this order.
enum class Dos2Variant { Dos1, Dos2, Dos25, MyDos, LiteDos, UnknownVtoc };

// The variant of a DOS 2 family disk, or nothing when the disk is not one. Disks of fewer than
// 368 sectors cannot hold the directory and are never one.
std::optional<Dos2Variant> detectDos2Variant(const DiskImage& image);

// MyDOS keeps its free map in several sectors (360, 359, ...); VTOC byte 0 gives how many.
std::uint32_t myDosVtocSectors(std::uint8_t dosCode, std::uint32_t sectorSize);

}  // namespace atr
