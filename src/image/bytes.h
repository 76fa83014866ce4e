#pragma once
// Byte buffers and the little-endian fields that every Atari format uses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace atr {

using Bytes = std::vector<std::uint8_t>;

// Appends bytes at the end; resize and copy, because g++ 12 at -O3 warns falsely about
// inserting a range or a list into a vector.
inline void appendBytes(Bytes& to, std::span<const std::uint8_t> more) {
    const std::size_t at = to.size();
    to.resize(at + more.size());
    std::copy(more.begin(), more.end(), to.begin() + static_cast<std::ptrdiff_t>(at));
}
inline void appendBytes(Bytes& to, std::initializer_list<std::uint8_t> more) {
    appendBytes(to, std::span<const std::uint8_t>(more.begin(), more.size()));
}

inline std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t le24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
}
inline std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint8_t lowByte(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
inline std::uint8_t highByte(std::uint32_t value) {
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
inline void putLe16(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
inline void putLe24(std::uint8_t* p, std::uint32_t value) {
    putLe16(p, value);
    p[2] = static_cast<std::uint8_t>((value >> 16) & 0xFF);
}

// "$2A", "$0700": a value as the Atari world writes it, in `digits` upper-case hex digits.
inline std::string hexText(std::uint32_t value, int digits) {
    constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string text = "$";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += hexDigits[(value >> shift) & 0x0F];
    return text;
}

}  // namespace atr
