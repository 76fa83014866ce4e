#pragma once
// Builds XEX (Atari binary load) files for tests, segment by segment.
#include <cstdint>
#include <initializer_list>

#include "image/bytes.h"

namespace atr::test {

class XexBuilder {
public:
    // A segment with its header; the very first one is preceded by the FF FF marker.
    XexBuilder& segment(std::uint16_t start, const Bytes& data);
    XexBuilder& segment(std::uint16_t start, std::initializer_list<std::uint8_t> data) {
        return segment(start, Bytes(data));
    }
    XexBuilder& marker();
    XexBuilder& init(std::uint16_t address);
    XexBuilder& run(std::uint16_t address);
    // Bytes as they are, for damaged files.
    XexBuilder& raw(std::initializer_list<std::uint8_t> bytes);

    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

}  // namespace atr::test
