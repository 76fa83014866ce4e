#pragma once
#include <string>
#include <string_view>

namespace atr {

// Standard output: listings, reports and progress lines.
void writeOut(std::string_view text);
// Standard error: "Error: " and "Warning: " lines. Standard output is flushed first so that
// both streams show the events in the order they happened.
void writeErr(std::string_view text);

// printf-style formatting into a string; the formats of the system's output are printf formats.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace atr
