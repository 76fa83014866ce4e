/*
 * Hands bytes unchanged to C stdio; error text is flushed at once, while ordinary output may stay
 * buffered.
 */
#include <cstdio>

#include "platform/console.h"

namespace atr {

void writeOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void writeErr(std::string_view text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace atr
