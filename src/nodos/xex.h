#pragma once
// Atari binary load files (XEX) as the NoDOS builder accepts them.
//
// A file is a list of segments: an optional $FFFF marker, the first and last address
// (little-endian, inclusive) and the data. Markers may stand before any segment.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/bytes.h"

namespace atr {

struct XexSegment {
    std::uint32_t start = 0;
    std::uint32_t end = 0;       // inclusive, >= start
    std::size_t dataOffset = 0;  // offset of the first data byte in the file
    std::uint32_t length() const { return end - start + 1; }
};

struct XexFile {
    Bytes bytes;
    std::vector<XexSegment> segments;
    std::uint32_t firstStart = 0;
    std::uint32_t runAddress = 0;  // the RUN vector, else firstStart
    bool hasRun = false;
};

// RUN and INIT vectors of the Atari DOS binary loader.
inline constexpr std::uint32_t runVector = 0x02E0;
inline constexpr std::uint32_t initVector = 0x02E2;

// True when the segment writes both bytes of the vector at `vector`.
inline bool setsVector(const XexSegment& segment, std::uint32_t vector) {
    return segment.start <= vector && segment.end >= vector + 1;
}

// Parses a whole file; `name` is only used in the message for a file that is no XEX at all.
XexFile parseXex(Bytes bytes, const std::string& name);

// The loader keeps its variables (and sometimes its buffer) in the stack page, so no segment may
// load there. `nameForMessage` is appended in parentheses when not empty.
void checkStackPage(const XexFile& file, const std::string& nameForMessage);

}  // namespace atr
