/*
 * Appends the parts of a binary load file to one buffer in call order, and each call returns the
 * builder for chaining. Addresses are stored low byte first.
 */
#include "support/xex_builder.h"

namespace atr::test {

XexBuilder& XexBuilder::segment(std::uint16_t start, const Bytes& data) {
    // Earlier raw() bytes also count as a start, so no marker follows them.
    if (bytes_.empty()) marker();
    // The end address is inclusive: three bytes at 0x2000 end at 0x2002.
    const std::uint32_t end = start + data.size() - 1;
    raw({static_cast<std::uint8_t>(start & 0xFF), static_cast<std::uint8_t>(start >> 8),
         static_cast<std::uint8_t>(end & 0xFF), static_cast<std::uint8_t>(end >> 8)});
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

XexBuilder& XexBuilder::marker() {
    return raw({0xFF, 0xFF});
}

// The loader calls the address at 0x02E2 as soon as this segment is in, before later segments.
XexBuilder& XexBuilder::init(std::uint16_t address) {
    return segment(0x02E2, {static_cast<std::uint8_t>(address & 0xFF),
                            static_cast<std::uint8_t>(address >> 8)});
}

// The address at 0x02E0 is used once loading is over.
XexBuilder& XexBuilder::run(std::uint16_t address) {
    return segment(0x02E0, {static_cast<std::uint8_t>(address & 0xFF),
                            static_cast<std::uint8_t>(address >> 8)});
}

XexBuilder& XexBuilder::raw(std::initializer_list<std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

}  // namespace atr::test
