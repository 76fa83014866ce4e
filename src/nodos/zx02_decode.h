#pragma once
// The ZX02 decoder of the NoDOS reader. It trusts nothing in the stream: a number with more than
// eight bits after its leading 1, a copy from before the output's start, output beyond the
// limit or input that ends before the end mark all make it fail.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "image/bytes.h"

namespace atr {

struct Zx02Unpacked {
    Bytes bytes;
    std::size_t consumed = 0;  // input bytes read, end mark included
};

std::optional<Zx02Unpacked> zx02Decode(std::span<const std::uint8_t> input,
                                       std::size_t outputLimit);

}  // namespace atr
