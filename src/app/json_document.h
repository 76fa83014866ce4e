#pragma once
// -json: the documents that -l, -L and -i (and the checker's findings) print instead of text.
// One document per command, on one line; the schema is in the README ("JSON output").
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_line.h"
#include "fs/consistency.h"
#include "fs/dir_entry.h"

namespace atr {

// Members keep the order they were added in, so that "command" and "image" come first.
using Json = nlohmann::ordered_json;

// What every document says of the disk: "command" (the switch as given, e.g. "-L"), "image",
// "format", "geometry", "dos", "readOnly", "volume", "autorunExtension", "protection", "free".
Json diskDocument(const CommandLine& commandLine, const std::string& command);

// One listing record: path, name, type, size, sectors, firstSector, date, attributes, the flags
// and the autorun slot.
Json entryJson(const DirEntry& entry);

// [{"kind", "place", "message"}, ...] in the order found. A check's document is diskDocument()
// with "findings" set to this; its switch joins jsonCommands in dispatch.cpp.
Json findingsJson(const std::vector<Finding>& findings);

// Text from the disk's own bytes (a volume name): printable ASCII as it is, "%" and every other
// byte as "%XX", the escape the listing uses for file names.
std::string inImageText(const std::string& bytes);

// A host path as UTF-8 (on every host); bytes that are not UTF-8 are left for documentText.
std::string hostPathText(const std::filesystem::path& path);

// The document on one line, ending in a newline. Valid UTF-8 whatever the strings held: a byte
// that is not part of a UTF-8 sequence becomes U+FFFD.
std::string documentText(const Json& document);

// The listing's four attribute columns, "-" where a flag is not set: D or X, L, H, A.
std::string attributeText(const DirEntry& entry);

}  // namespace atr
