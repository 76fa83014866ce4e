#pragma once
// Host paths as the user typed them: "/" and "\" both end a level.
#include <string>

namespace atr::host {

constexpr bool isPathSeparator(char c) {
    return c == '/' || c == '\\';
}

// A path cut at its last separator.
struct PathSplit {
    std::size_t separator;  // its position, npos when there is none
    std::string parent;     // before it: "" without one, the separator itself for "/name"
    std::string name;       // after it: the whole path without one
};

PathSplit splitPath(const std::string& path);

}  // namespace atr::host
