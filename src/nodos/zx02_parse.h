#pragma once
// The optimal parse of the ZX02 compressor: the cheapest sequence of literal runs and copies, in
// bits, with the format's tie rules, so that the same input always gives the same stream.
#include <cstdint>
#include <span>
#include <vector>

namespace atr {

// One block of the parse: it ends at input position `index`; `offset` 0 is a literal run.
struct Zx02Block {
    int index = 0;
    int offset = 0;
};

// The blocks in input order; `offsetLimit` is at most 32640 (and raised to 256, below which a
// literal run could not always reach the next copy).
std::vector<Zx02Block> zx02OptimalParse(std::span<const std::uint8_t> input, int offsetLimit);

}  // namespace atr
