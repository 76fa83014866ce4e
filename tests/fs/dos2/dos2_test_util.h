#pragma once
// Small helpers shared by the DOS 2 family engine tests.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fs/dir_entry.h"
#include "image/bytes.h"

namespace atr::test {

// Recognisable contents: every byte differs from its neighbours and depends on the seed.
inline Bytes patternBytes(std::size_t size, std::uint32_t seed = 1) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
    }
    return bytes;
}

inline const DirEntry& entryNamed(const std::vector<DirEntry>& entries, const std::string& path) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const DirEntry& e) { return e.path == path; });
    if (found == entries.end()) throw std::runtime_error("no entry " + path);
    return *found;
}

inline std::vector<std::string> pathsOf(const std::vector<DirEntry>& entries) {
    std::vector<std::string> paths;
    for (const DirEntry& e : entries)
        paths.push_back(e.path);
    return paths;
}

}  // namespace atr::test
