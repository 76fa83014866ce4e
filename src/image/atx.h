#pragma once
#include <cstdint>
#include <span>

namespace atr {

class DiskImage;

// Flattens an ATX image into ordinary sectors (read-only).
void loadAtx(DiskImage& image, std::span<const std::uint8_t> bytes);

}  // namespace atr
