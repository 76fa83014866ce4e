#pragma once
// Host text turned into Atari characters, for the menu text and the loading picture: UTF-8
// decoding, the tables of letters and graphics the Atari can show, and screen codes.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace atr {

inline constexpr char32_t replacementCharacter = 0xFFFD;

// Decodes UTF-8; a byte that starts no sequence, or a sequence cut short, gives U+FFFD.
std::vector<char32_t> decodeUtf8(std::string_view text);

// The plain ASCII letter for an accented letter ("á" -> 'a'), if there is one.
std::optional<std::uint8_t> letterFor(char32_t codePoint);
// The ATASCII graphics character for a box-drawing, block or card symbol, if there is one.
std::optional<std::uint8_t> graphicFor(char32_t codePoint);

// The ANTIC screen code of an ATASCII character; bit 7 (inverse video) is kept.
std::uint8_t screenCodeOf(std::uint8_t atascii);

}  // namespace atr
