/*
 * Passes paths through byte for byte, since a POSIX path already is narrow text, and lowers case
 * without consulting the locale, so bytes outside ASCII, such as those of UTF-8 letters, stay
 * unchanged.
 */
#include <algorithm>

#include "platform/host_path.h"

namespace atr::host {

std::string displayText(const Path& path) {
    return path.native();
}

Path pathFromText(const std::string& text) {
    return Path(text);
}

Path lowerCased(const Path& path) {
    std::string text = path.native();
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return Path(text);
}

std::vector<Path> programArguments(int argc, char** argv) {
    std::vector<Path> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace atr::host
