#pragma once
// ZX02 compression as the packing NoDOS loaders unpack it: the forward format of the 6502 ZX02
// decoder (interlaced Elias-gamma numbers, control bits from the top of each control byte, lengths
// 1-256, offsets 1-32640, the first literal run without its indicator, an end mark).
#include <cstdint>
#include <span>

#include "image/bytes.h"

namespace atr {

inline constexpr int zx02MaxOffset = 32640;

// The stream of the cheapest parse; the same input always gives the same bytes. Empty input
// gives an empty result.
Bytes zx02Compress(std::span<const std::uint8_t> data, int offsetLimit = zx02MaxOffset);

}  // namespace atr
