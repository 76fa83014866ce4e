#pragma once
// File contents for tests: reproducible bytes in which a misplaced or lost sector shows.
#include <cstddef>
#include <cstdint>

#include "image/bytes.h"

namespace atr::test {

// `count` pseudo-random bytes; each seed gives other contents, so files told apart by seed
// cannot stand in for each other.
Bytes patternBytes(std::size_t count, std::uint32_t seed = 1);

}  // namespace atr::test
