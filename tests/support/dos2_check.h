#pragma once
// Consistency checks of DOS 2 family volumes, written apart from the engine so that they catch
// its faults: the free map against the sector chains and directories, the free counters
// against the map, and no sector owned twice. Also the test-side model of the free map that
// Dos2Builder formats and updates with.
#include <cstdint>
#include <string>
#include <vector>

#include "fs/dos2/dos2_fs.h"
#include "image/disk_image.h"

namespace atr::test {

// One text per problem found; empty when the volume is consistent. Live entries own their
// chains (a MyDOS directory its 8 sectors, also on other volumes when they hold a directory);
// deleted entries own nothing; an entry left open for writing (flags 0x41) owns its chain up to
// the first sector something else owns, whatever its count says. Checks: every chain
// ends inside the disk without a loop, its length equals the entry's sector count, every sector
// but the last is full, file-number links carry the entry's slot; no sector has two owners;
// owned sectors are marked used and used sectors are owned (boot sectors 0-3 and DOS 2.5's
// sector 720 excepted); the free counters match the map; DOS 2.5's two maps agree.
std::vector<std::string> checkDos2(const Dos2Fs& fs);

// The free map: whether sector s is free, and setting it (both copies for DOS 2.5). Sectors the
// map does not cover read as used and are not changed.
bool dos2IsFree(const DiskImage& image, Dos2Variant variant, std::uint32_t s);
void dos2SetFree(DiskImage& image, Dos2Variant variant, std::uint32_t s, bool free);
// Rewrites the VTOC free counters (and DOS 2.5's upper count) from the map.
void dos2RecountFree(DiskImage& image, Dos2Variant variant);
// The root directory sectors (361-368; LiteDOS: see the engine's layout notes).
std::vector<std::uint32_t> dos2RootSectors(const DiskImage& image, Dos2Variant variant);
// Sectors per cluster: VTOC byte 0 mod 64 + 1 for LiteDOS, else 1.
std::uint32_t dos2ClusterSize(const DiskImage& image, Dos2Variant variant);

}  // namespace atr::test
