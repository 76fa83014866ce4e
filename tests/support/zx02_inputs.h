#pragma once
// Segment contents shaped like what programs hold, for checking and measuring the ZX02 packer:
// runs of one byte, text, screens, random bytes, counters, and the segments of real programs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/bytes.h"

namespace atr::test {

// Program: pieces of the other shapes one after the other, some repeated, as code and data mix.
enum class Shape { Run, Text, Screen, Random, Counter, MixedRuns, Program };

Bytes shapedBytes(Shape shape, std::size_t length, std::uint32_t seed = 1);
const char* shapeName(Shape shape);

struct NamedSegment {
    std::string name;
    Bytes bytes;
};

// The data of every segment of a XEX file; none when it is no XEX.
std::vector<NamedSegment> xexSegments(const std::filesystem::path& file);
// The same for every file in `folder`, in name order.
std::vector<NamedSegment> corpusSegments(const std::filesystem::path& folder);

// The names of the files in `folder`, in order; none when it is missing. As test names: letters
// and digits, everything else "_".
std::vector<std::string> fileNames(const std::filesystem::path& folder);
std::string asTestName(const std::string& name);

}  // namespace atr::test
