#pragma once
// How many sectors a NoDOS disk gets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace atr {

// The `sectors` option: 0 automatic, -1 as many as needed, or a size of 3-65535.
bool isValidSectorsOption(int sectors);

// What the too-big message names: the single program's XEX size, or the menu's programs.
struct DiskSizeMessage {
    bool menu = false;
    std::size_t xexBytes = 0;
};

// The disk size for `lastUsedSector` used sectors; fails when they do not fit, and warns about
// sizes that no floppy drive has.
std::uint32_t diskSectors(int sectorsOption, std::uint32_t lastUsedSector,
                          const DiskSizeMessage& message, std::vector<std::string>& warnings);

}  // namespace atr
