#pragma once
// Where the DOS 2 family keeps its tables: the VTOC in sector 360, the root directory from
// sector 361 in 16-byte entries, and the DOS 2.5 second VTOC in sector 1024.
#include <cstdint>

namespace atr::dos2 {

constexpr std::uint32_t vtocSector = 360;
constexpr std::uint32_t rootFirstSector = 361;
constexpr std::uint32_t dos25SecondVtoc = 1024;
constexpr std::uint32_t entrySize = 16;

}  // namespace atr::dos2
