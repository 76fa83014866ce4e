#pragma once
#include <cstdint>
#include <span>

namespace atr {

class DiskImage;

// A PRO header: 'P' and version '2' or '3' at +2, and as many sector records as +0 announces.
bool hasProSignature(std::span<const std::uint8_t> bytes);

// Flattens an APE PRO image into ordinary sectors (read-only).
void loadPro(DiskImage& image, std::span<const std::uint8_t> bytes);

}  // namespace atr
