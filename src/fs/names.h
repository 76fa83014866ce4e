#pragma once
// Atari 8.3 names, their host-safe display form, in-image paths and wildcard matching.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fs/dir_entry.h"

namespace atr {

class FileSystem;

std::string upperCase(const std::string& text);
// Only A-Z change; host paths are lower-cased the same way (ASCII letters).
std::string lowerCase(const std::string& text);

// "%" and two hex digits become the byte they give; any other "%" stays.
std::string decodeEscapes(const std::string& text);

// Trailing spaces dropped; bytes 33-126 kept except \ / : * ? " < > | %, every other byte
// written as "%XX", so a name is always a valid host file name and decodeEscapes reverses it.
std::string hostSafeText(const std::uint8_t* bytes, std::size_t length);

// fileName of a directory entry from its 8-byte name and 3-byte extension fields.
std::string displayName(const std::uint8_t* name8, const std::uint8_t* ext3);

// Atari "NAME.EXT" from a host file name: letters, digits, - @ _ and bytes from $80 up, 8 + 3.
std::string toAtariName(const std::string& hostPath, bool keepCase);

// The space-padded 8-byte name and 3-byte extension fields of an Atari name.
std::pair<std::string, std::string> splitAtariName(const std::string& atariName);

// 0-9 for NAME.<ext><digit> with the two-letter autorun extension, else -1.
int autorunSlotOf(const std::string& fileName, const std::string& autorunExtension);

// "/" and ">" become "\", leading and trailing "\" are removed.
std::string normalizeImagePath(const std::string& path);

// Case-insensitive "*" and "?" match over whole names; "X.*" also matches a name without a dot.
bool wildcardMatch(const std::string& pattern, const std::string& name);

// The entries a command-line name or pattern selects, relative to the in-image directory
// baseDir, in listing order.
std::vector<DirEntry> findEntries(const FileSystem& fs, const std::string& pattern,
                                  const std::string& baseDir, bool deleted);

}  // namespace atr
