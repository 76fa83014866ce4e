/*
 * Maps the path of an image entry to a host path below the output directory and keeps two entries
 * of one run from landing in the same host file. The image path is cut at its backslashes into
 * levels, each level is made harmless as a single host name, and the levels are joined again with
 * the host separator. Claiming is a separate step, whose set the caller keeps for the whole run.
 */
#include "app/extract_paths.h"

#include "app/command_line.h"
#include "app/image_paths.h"
#include "platform/host_path.h"

namespace atr {

namespace {

// An empty level does not count; extractionLevels drops those.
bool isDotsOnly(const std::string& level) {
    return !level.empty() && level.find_first_not_of('.') == std::string::npos;
}

// Engines already give host-safe names; a separator or NUL byte inside a level would still
// leave the level, so those are escaped too.
std::string hostLevel(const std::string& level) {
    // Only names made up entirely of dots are replaced: ".." becomes "%2E%2E", while "A..B" passes
    // unchanged.
    if (isDotsOnly(level)) {
        std::string escaped;
        for (std::size_t i = 0; i < level.size(); ++i)
            escaped += "%2E";
        return escaped;
    }
    std::string text;
    for (const char c : level) {
        if (c == '/') {
            text += "%2F";
        } else if (c == '\0') {
            text += "%00";
        } else {
            text += c;
        }
    }
    return text;
}

std::string relativeImagePath(const std::string& entryPath, const std::string& baseDirectory) {
    if (!baseDirectory.empty() && isBelowImageDirectory(entryPath, baseDirectory)) {
        // The extra 1 skips the backslash: with base "GAMES", "GAMES\A.TXT" is cut at 6 and leaves
        // "A.TXT".
        return entryPath.substr(baseDirectory.size() + 1);
    }
    return entryPath;
}

}  // namespace

std::vector<host::Path> extractionLevels(const std::string& entryPath,
                                         const std::string& baseDirectory) {
    const std::string relative = relativeImagePath(entryPath, baseDirectory);
    std::vector<host::Path> levels;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('\\', start);
        if (end == std::string::npos) end = relative.size();
        const std::string level = relative.substr(start, end - start);
        // An empty level would make the path absolute or collapse on the host anyway.
        if (!level.empty()) levels.push_back(host::pathFromText(hostLevel(level)));
        // The last level ends at size(), so start becomes size() + 1 and the loop stops; an empty
        // path makes one pass and yields no level.
        start = end + 1;
    }
    return levels;
}

host::Path joinHostLevels(const host::Path& base, const std::vector<host::Path>& levels,
                          std::size_t count) {
    host::Path path = base;
    // A count beyond the last level is harmless: it gives the full path.
    for (std::size_t i = 0; i < count && i < levels.size(); ++i)
        path = host::joinHostPath(path, levels[i]);
    return path;
}

host::Path extractionHostPath(const host::Path& outputDirectory, const std::string& entryPath,
                              const std::string& baseDirectory) {
    const std::vector<host::Path> levels = extractionLevels(entryPath, baseDirectory);
    return joinHostLevels(outputDirectory, levels, levels.size());
}

host::Path claimHostPath(std::set<host::Path>& written, const host::Path& hostPath) {
    // The set holds lower-cased keys but the path is returned in its own spelling. After "A.TXT",
    // a claim for "a.txt" finds its key taken and gets "a_2.txt"; repeating the very same path
    // gets a suffix too.
    if (written.insert(host::lowerCased(hostPath)).second) return hostPath;
    const std::size_t insertAt = host::extensionPosition(hostPath);
    // At most written.size() of the candidates can be taken already.
    const std::size_t lastCandidate = written.size() + 2;
    // This tries written.size() + 1 different names, one more than can be taken, so one is free.
    // The chosen name is claimed as well, so a later entry really called that must move on.
    for (std::size_t n = 2; n <= lastCandidate; ++n) {
        const host::Path candidate =
            host::insertIntoPath(hostPath, insertAt, "_" + std::to_string(n));
        if (written.insert(host::lowerCased(candidate)).second) return candidate;
    }
    return hostPath;  // not reached
}

}  // namespace atr
