/*
 * Turns UTF-8 text into code points and maps these to Atari characters. A caller decodes first,
 * then asks the letter or graphics table about a code point, and converts the resulting ATASCII to
 * a screen code where it writes to screen memory. The functions share no changing state, and an
 * absent table entry is reported as an empty optional.
 */
#include "nodos/atari_text.h"

#include <algorithm>
#include <utility>

namespace atr {

namespace {

struct Mapping {
    char32_t codePoint;
    std::uint8_t atascii;
};

constexpr Mapping letters[] = {
    {0x00E1, 'a'}, {0x00E4, 'a'}, {0x00E0, 'a'}, {0x00E2, 'a'}, {0x010D, 'c'}, {0x0107, 'c'},
    {0x010F, 'd'}, {0x00E9, 'e'}, {0x011B, 'e'}, {0x00EB, 'e'}, {0x00E8, 'e'}, {0x00ED, 'i'},
    {0x00EE, 'i'}, {0x013E, 'l'}, {0x013A, 'l'}, {0x0148, 'n'}, {0x0144, 'n'}, {0x00F3, 'o'},
    {0x00F4, 'o'}, {0x00F6, 'o'}, {0x0151, 'o'}, {0x0159, 'r'}, {0x0155, 'r'}, {0x0161, 's'},
    {0x015B, 's'}, {0x0165, 't'}, {0x00FA, 'u'}, {0x016F, 'u'}, {0x00FC, 'u'}, {0x0171, 'u'},
    {0x00FD, 'y'}, {0x017E, 'z'}, {0x017A, 'z'}, {0x017C, 'z'}, {0x00C1, 'A'}, {0x00C4, 'A'},
    {0x010C, 'C'}, {0x010E, 'D'}, {0x00C9, 'E'}, {0x011A, 'E'}, {0x00CD, 'I'}, {0x013D, 'L'},
    {0x0139, 'L'}, {0x0147, 'N'}, {0x00D3, 'O'}, {0x00D4, 'O'}, {0x00D6, 'O'}, {0x0158, 'R'},
    {0x0154, 'R'}, {0x0160, 'S'}, {0x0164, 'T'}, {0x00DA, 'U'}, {0x016E, 'U'}, {0x00DC, 'U'},
    {0x00DD, 'Y'}, {0x017D, 'Z'},
};

// Light, heavy and double line forms share one character, as U+2500, U+2501 and U+2550 all give
// 0x12. Codes from 0x80 up are inverse video: U+2580 is 0x95, the inverse of the lower half block
// 0x15, and the full block 0xA0 is an inverse space.
constexpr Mapping graphics[] = {
    {0x2665, 0x00}, {0x2661, 0x00}, {0x251C, 0x01}, {0x2523, 0x01}, {0x2560, 0x01}, {0x255F, 0x01},
    {0x255E, 0x01}, {0x2595, 0x02}, {0x2518, 0x03}, {0x251B, 0x03}, {0x255D, 0x03}, {0x2524, 0x04},
    {0x252B, 0x04}, {0x2563, 0x04}, {0x2562, 0x04}, {0x2561, 0x04}, {0x2510, 0x05}, {0x2513, 0x05},
    {0x2557, 0x05}, {0x2571, 0x06}, {0x2572, 0x07}, {0x25E2, 0x08}, {0x2597, 0x09}, {0x25E3, 0x0A},
    {0x259D, 0x0B}, {0x2598, 0x0C}, {0x2594, 0x0D}, {0x2581, 0x0E}, {0x2596, 0x0F}, {0x2663, 0x10},
    {0x2667, 0x10}, {0x250C, 0x11}, {0x250F, 0x11}, {0x2554, 0x11}, {0x2500, 0x12}, {0x2501, 0x12},
    {0x2550, 0x12}, {0x253C, 0x13}, {0x254B, 0x13}, {0x256C, 0x13}, {0x25CF, 0x14}, {0x2022, 0x14},
    {0x2584, 0x15}, {0x258E, 0x16}, {0x252C, 0x17}, {0x2533, 0x17}, {0x2566, 0x17}, {0x2534, 0x18},
    {0x253B, 0x18}, {0x2569, 0x18}, {0x258C, 0x19}, {0x2514, 0x1A}, {0x2517, 0x1A}, {0x255A, 0x1A},
    {0x2191, 0x1C}, {0x2193, 0x1D}, {0x2190, 0x1E}, {0x2192, 0x1F}, {0x2666, 0x60}, {0x2662, 0x60},
    {0x2660, 0x7B}, {0x2664, 0x7B}, {0x2502, 0x7C}, {0x2503, 0x7C}, {0x2551, 0x7C}, {0x25C0, 0x7E},
    {0x25B6, 0x7F}, {0x2580, 0x95}, {0x2590, 0x99}, {0x2588, 0xA0},
};

// Adding or removing a table entry means changing the count here as well.
static_assert(std::size(letters) == 56 && std::size(graphics) == 70);

template <std::size_t N>
std::optional<std::uint8_t> lookUp(const Mapping (&table)[N], char32_t codePoint) {
    const auto found =
        std::find_if(std::begin(table), std::end(table),
                     [codePoint](const Mapping& m) { return m.codePoint == codePoint; });
    // Absence needs its own value because 0x00 is a real result, for U+2665; callers must test for
    // presence, not for zero.
    if (found == std::end(table)) return std::nullopt;
    return found->atascii;
}

// The number of continuation bytes a lead byte announces and the bits it carries.
std::pair<int, char32_t> leadByte(std::uint8_t byte) {
    if (byte < 0x80) return {0, byte};
    if ((byte & 0xE0) == 0xC0) return {1, byte & 0x1Fu};
    if ((byte & 0xF0) == 0xE0) return {2, byte & 0x0Fu};
    if ((byte & 0xF8) == 0xF0) return {3, byte & 0x07u};
    // What remains is a stray continuation byte (0x80-0xBF) or 0xF8 and above, neither of which
    // can start a sequence.
    return {-1, 0};
}

}  // namespace

std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> codePoints;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto [following, bits] = leadByte(static_cast<std::uint8_t>(text[i++]));
        if (following < 0) {
            codePoints.push_back(replacementCharacter);
            continue;
        }
        char32_t codePoint = bits;
        int read = 0;
        // Each continuation byte adds six bits. For C3 A9 the lead byte gives 1 following byte and
        // the bits 3, then (3 << 6) | 0x29 is 0xE9. A byte that does not continue the sequence is
        // left unread, so the outer loop decodes it afresh: C3 41 gives U+FFFD and then 'A'.
        while (read < following && i < text.size() &&
               (static_cast<std::uint8_t>(text[i]) & 0xC0) == 0x80) {
            codePoint = (codePoint << 6) | (static_cast<std::uint8_t>(text[i++]) & 0x3Fu);
            ++read;
        }
        codePoints.push_back(read == following ? codePoint : replacementCharacter);
    }
    return codePoints;
}

std::optional<std::uint8_t> letterFor(char32_t codePoint) {
    return lookUp(letters, codePoint);
}

std::optional<std::uint8_t> graphicFor(char32_t codePoint) {
    return lookUp(graphics, codePoint);
}

std::uint8_t screenCodeOf(std::uint8_t atascii) {
    const std::uint8_t low = atascii & 0x7F;
    // The three blocks of 32, 64 and 32 codes are reordered: 0-31 move to 64-95, 32-95 move to
    // 0-63, and 96-127 stay. So 'A' (65) becomes 33, and its inverse 0xC1 becomes 0xA1.
    const std::uint8_t code = low < 32 ? low + 64 : low < 96 ? low - 32 : low;
    return static_cast<std::uint8_t>(code | (atascii & 0x80));
}

}  // namespace atr
