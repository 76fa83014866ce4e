#pragma once
// Host paths as the program prints them, for expectations that hold on every host.
#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/host_path.h"

namespace atr::test {

#ifdef _WIN32
constexpr bool windowsHost = true;
#else
constexpr bool windowsHost = false;
#endif

// Paths the program builds get the host's separator: a path written here with "/" between
// levels is printed with "\" on Windows.
inline std::string hostText(std::string slashed) {
#ifdef _WIN32
    std::replace(slashed.begin(), slashed.end(), '/', '\\');
#endif
    return slashed;
}

// The printed text of a host path that a test made with std::filesystem.
inline std::string printedPath(const std::filesystem::path& path) {
    return hostText(host::displayText(path));
}

// A settings file as the host writes it: the Windows private-profile functions end its lines
// with CR LF.
inline std::string iniText(const std::string& lines) {
#ifdef _WIN32
    std::string text;
    for (const char c : lines)
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return text;
#else
    return lines;
#endif
}

}  // namespace atr::test
