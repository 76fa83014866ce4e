/*
 * Converts the digits at the start of a text to an unsigned number, stopping at the first other
 * character.
 */
#include <limits>

#include "platform/profile_file.h"

namespace atr::host {

unsigned leadingNumber(const std::string& text) {
    unsigned value = 0;
    for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap: with a maximum of
        // 4294967295, "4294967296" stops at 429496729.
        if (value > (std::numeric_limits<unsigned>::max() - digit) / 10) break;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace atr::host
