#pragma once
// In-image paths as the handlers join and compare them: levels joined by "\", letter case
// ignored.
#include <string>
#include <vector>

#include "fs/dir_entry.h"

namespace atr {

// name for an empty directory, directory for an empty name, else directory + "\" + name.
std::string joinImagePath(const std::string& directory, const std::string& name);

// The part of path before its last "\"; "" for an entry of the root.
std::string parentImagePath(const std::string& path);

// path lies somewhere below directory (letter case ignored).
bool isBelowImageDirectory(const std::string& path, const std::string& directory);

bool sameImagePath(const std::string& a, const std::string& b);

// The entry of the listing with this path, or nullptr.
const DirEntry* findByPath(const std::vector<DirEntry>& listing, const std::string& path);

}  // namespace atr
