/*
 * Finds directory entries by path, lists their paths and turns a consistency check's findings into
 * readable test failures.
 */
#pragma once
// Small helpers shared by the DOS 2 family engine tests.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fs/dir_entry.h"
#include "image/bytes.h"
#include "support/dos2_check.h"

namespace atr::test {

// The reference points into the given vector, so a temporary list serves only within one statement
// unless the entry is copied. A missing path throws.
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

inline std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A failure prints one problem per line, and the test goes on afterwards.
inline void expectConsistent(const Dos2Fs& fs) {
    const auto problems = checkDos2(fs);
    EXPECT_TRUE(problems.empty()) << joinLines(problems);
}

}  // namespace atr::test
