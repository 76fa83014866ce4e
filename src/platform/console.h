#pragma once
#include <string>
#include <string_view>

namespace atr {

// Standard output: listings, reports and progress lines.
void writeOut(std::string_view text);
// Standard error: "Error: " and "Warning: " lines. Standard output is flushed first so that
// both streams show the events in the order they happened.
void writeErr(std::string_view text);

// MinGW's own printf checks follow the old Microsoft formats; the C++ runtime there formats as
// the C standard says (%zu), as everywhere else.
#ifdef __MINGW32__
#define VORKA_PRINTF_FORMAT gnu_printf
#else
#define VORKA_PRINTF_FORMAT printf
#endif

// printf-style formatting into a string; the formats of the system's output are printf formats.
std::string formatText(const char* format, ...) __attribute__((format(VORKA_PRINTF_FORMAT, 1, 2)));

}  // namespace atr
