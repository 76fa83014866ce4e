#pragma once
// The ZX02 optimal parse and bit writer written out plainly, block by block and offset by offset,
// with reference-counted blocks in one array. It is slow (every position times every offset, a
// block per step) and is the oracle that the production compressor must match byte for byte.
#include <cstdint>
#include <span>

#include "image/bytes.h"

namespace atr::test {

Bytes zx02CompressDirect(std::span<const std::uint8_t> input, int offsetLimit = 32640);

}  // namespace atr::test
