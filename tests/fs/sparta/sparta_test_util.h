#pragma once
// Small helpers shared by the SpartaDOS engine tests.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fs/dir_entry.h"
#include "image/bytes.h"

// In a namespace of their own: the DOS 2 tests have helpers of these names.
namespace atr::test::sparta_util {

// Recognisable contents whose bytes do not repeat with the sector size.
inline Bytes pattern(std::size_t size, std::uint8_t seed = 1) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

inline const DirEntry& entryAt(const std::vector<DirEntry>& entries, const std::string& path) {
    for (const DirEntry& entry : entries) {
        if (entry.path == path) return entry;
    }
    throw std::runtime_error("no entry " + path);
}

inline std::vector<std::string> pathsOf(const std::vector<DirEntry>& entries) {
    std::vector<std::string> paths;
    for (const DirEntry& entry : entries)
        paths.push_back(entry.path);
    return paths;
}

}  // namespace atr::test::sparta_util
