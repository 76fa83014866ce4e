#pragma once
// Host paths as the user typed them: "/" and "\" both end a level. On POSIX a host path is the
// bytes the user typed; on Windows it is the wide text of the command line.
#include <filesystem>
#include <string>
#include <vector>

namespace atr::host {

using Path = std::filesystem::path;

template <typename Char>
constexpr bool isPathSeparator(Char c) {
    return c == Char('/') || c == Char('\\');
}

// A path cut at its last separator.
struct PathSplit {
    std::size_t separator;  // its position, npos when there is none
    Path parent;            // before it: "" without one, the separator itself for "/name"
    Path name;              // after it: the whole path without one
};

PathSplit splitPath(const Path& path);

// The last level of a path; trailing separators (as shells complete directory names) do not
// hide the directory's own name.
Path lastLevel(const Path& path);

// name alone for an empty directory, directory + name when it ends in a separator, else
// directory + the host's separator ("/" on POSIX, "\" on Windows) + name.
Path joinHostPath(const Path& directory, const Path& name);

// The path with text inserted before position `at` of its native string.
Path insertIntoPath(const Path& path, std::size_t at, const std::string& text);
// A fresh name "<stem>.XXXXXX.tmp" (six random letters and digits) for a temporary file.
Path temporaryName(const Path& stem);
// The position of the last "." after the last separator; the path's length when there is none.
std::size_t extensionPosition(const Path& path);

// Whether the path holds "*" or "?".
bool hasWildcard(const Path& path);

// The part after the first `c`, and the part before the last `c` (empty when there is none).
Path pathAfterFirst(const Path& path, char c);
Path pathBeforeLast(const Path& path, char c);

// Narrow text of a host path for messages and in-image names: its bytes on POSIX, its text in
// the system's ANSI code page on Windows.
std::string displayText(const Path& path);
// The host path of narrow text (an in-image path or a switch's value): the reverse of the above.
Path pathFromText(const std::string& text);
// The path in lower case, for telling names apart that differ only in letter case: ASCII
// letters on POSIX, the system's own lower-casing on Windows.
Path lowerCased(const Path& path);

// The program's arguments after its own name: argv on POSIX, the wide command line on Windows.
std::vector<Path> programArguments(int argc, char** argv);

}  // namespace atr::host
