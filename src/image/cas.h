#pragma once
#include <cstdint>
#include <span>

namespace atr {

class DiskImage;

// Reads a CAS tape: its standard-record files, its Turbo 2000 blocks and a small disk body.
void loadCas(DiskImage& image, std::span<const std::uint8_t> bytes);

}  // namespace atr
