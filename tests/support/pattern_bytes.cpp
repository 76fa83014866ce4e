/*
 * Steps a 32-bit linear congruential generator, wrapping on overflow, and takes bits 16 to 23
 * because its lowest bits repeat after short periods.
 */
#include "support/pattern_bytes.h"

namespace atr::test {

Bytes patternBytes(std::size_t count, std::uint32_t seed) {
    Bytes bytes(count);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

}  // namespace atr::test
