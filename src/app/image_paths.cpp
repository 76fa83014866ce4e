/*
 * Works on in-image paths purely as text, without touching a disk. Comparisons fold both sides to
 * upper case first, and findByPath matches by the same rule as sameImagePath, returning a pointer
 * into the caller's listing.
 */
#include "app/image_paths.h"

#include "fs/names.h"

namespace atr {

std::string joinImagePath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (name.empty()) return directory;
    return directory + "\\" + name;
}

std::string parentImagePath(const std::string& path) {
    const std::size_t separator = path.rfind('\\');
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

bool isBelowImageDirectory(const std::string& path, const std::string& directory) {
    // The separator at the end keeps "GAMES2\A" from counting as below "GAMES"; the directory
    // itself does not match either.
    const std::string prefix = upperCase(directory) + "\\";
    return path.size() >= prefix.size() && upperCase(path).compare(0, prefix.size(), prefix) == 0;
}

bool sameImagePath(const std::string& a, const std::string& b) {
    return upperCase(a) == upperCase(b);
}

const DirEntry* findByPath(const std::vector<DirEntry>& listing, const std::string& path) {
    for (const DirEntry& entry : listing) {
        if (sameImagePath(entry.path, path)) return &entry;
    }
    return nullptr;
}

}  // namespace atr
