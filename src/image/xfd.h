#pragma once
#include <cstdint>
#include <span>

namespace atr {

class DiskImage;

// Takes an XFD image: the sectors of a disk without any header (read and written).
void loadXfd(DiskImage& image, std::span<const std::uint8_t> bytes);

}  // namespace atr
