/*
 * Cuts, joins and edits host paths purely as native strings, so no function here asks the file
 * system whether a path exists. Both slashes count as separators on every host, which
 * std::filesystem's own splitting would not do on POSIX. Splitting and the extension search share
 * one backward scan for the last separator. Positions are indexes into the native string, so a
 * result of extensionPosition can go straight into insertIntoPath.
 */
#include "platform/host_path.h"

#include <algorithm>
#include <random>

namespace atr::host {

namespace {

using Text = Path::string_type;

std::size_t lastSeparator(const Text& text) {
    // i stays one past the character tested, so the unsigned counter stops at 0 instead of
    // wrapping.
    for (std::size_t i = text.size(); i > 0; --i) {
        if (isPathSeparator(text[i - 1])) return i - 1;
    }
    return Text::npos;
}

}  // namespace

PathSplit splitPath(const Path& path) {
    const Text& text = path.native();
    const std::size_t separator = lastSeparator(text);
    if (separator == Text::npos) return {std::string::npos, Path(), path};
    // "a/b" has its separator at 1 and gives "a" and "b"; "/name" has it at 0, where a length of 0
    // would lose the root. A path ending in a separator gets an empty name.
    return {separator, Path(text.substr(0, separator == 0 ? 1 : separator)),
            Path(text.substr(separator + 1))};
}

Path lastLevel(const Path& path) {
    Text text = path.native();
    // "dir//" shrinks to "dir", while "/" keeps its one character and so yields an empty name.
    while (text.size() > 1 && isPathSeparator(text.back()))
        text.pop_back();
    return splitPath(Path(text)).name;
}

Path joinHostPath(const Path& directory, const Path& name) {
    const Text& text = directory.native();
    if (text.empty()) return name;
    if (isPathSeparator(text.back())) return Path(text + name.native());
    return Path(text + Path::preferred_separator + name.native());
}

Path insertIntoPath(const Path& path, std::size_t at, const std::string& text) {
    // Inserting at the length appends; a position beyond it makes insert throw std::out_of_range.
    Text result = path.native();
    // The inserted text is ASCII: each byte is one character on every host.
    result.insert(at, Text(text.begin(), text.end()));
    return Path(result);
}

Path temporaryName(const Path& stem) {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    // Both bounds are inclusive and the array ends in a NUL: 63 bytes less 2 gives 61, the index
    // of the last of 62 characters.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string suffix = ".";
    for (int i = 0; i < 6; ++i)
        suffix += letters[pick(source)];
    return insertIntoPath(stem, stem.native().size(), suffix + ".tmp");
}

std::size_t extensionPosition(const Path& path) {
    const Text& text = path.native();
    const std::size_t separator = lastSeparator(text);
    const std::size_t dot = text.rfind(Path::value_type('.'));
    // In "a.b/c" the dot at 1 lies before the separator at 3, so it belongs to a directory and the
    // answer is the length, 5.
    if (dot == Text::npos || (separator != Text::npos && dot < separator)) return text.size();
    return dot;
}

bool hasWildcard(const Path& path) {
    return std::any_of(path.native().begin(), path.native().end(), [](Path::value_type c) {
        return c == Path::value_type('*') || c == Path::value_type('?');
    });
}

Path pathAfterFirst(const Path& path, char c) {
    const Text& text = path.native();
    const std::size_t at = text.find(Path::value_type(c));
    // Without the npos test, at + 1 would wrap to 0 and return the whole path.
    return at == Text::npos ? Path() : Path(text.substr(at + 1));
}

Path pathBeforeLast(const Path& path, char c) {
    const Text& text = path.native();
    const std::size_t at = text.rfind(Path::value_type(c));
    return at == Text::npos ? Path() : Path(text.substr(0, at));
}

}  // namespace atr::host
