#pragma once
// Reading and building the 23-byte SpartaDOS directory entries.
#include <cstdint>
#include <optional>
#include <string>

#include "fs/dir_entry.h"
#include "fs/file_time.h"
#include "image/bytes.h"

namespace atr::sparta {

// The 11 bytes of name and extension fields of an Atari "NAME.EXT".
std::string nameFields(const std::string& atariName);
bool entryHasName(const Bytes& directory, std::uint32_t index, const std::string& fields);
// The first live entry (in use, not deleted) with these name fields, other than `skipIndex`.
std::optional<std::uint32_t> findLiveEntry(const Bytes& directory, const std::string& fields,
                                           std::uint32_t skipIndex = 0);

// displayName of the entry's name fields.
std::string entryDisplayName(const std::uint8_t* entry);
// Day, month and two-digit year as stored; no date unless month 1-12 and day 1-31.
fileTime decodeDate(const std::uint8_t* entry);
// Bytes 17-22 of an entry; all zero when the time has no date.
void encodeDate(std::uint8_t* entry, const fileTime& time);

Bytes makeEntry(std::uint8_t status, std::uint32_t firstMap, std::uint32_t size,
                const std::string& fields, const fileTime& time);

}  // namespace atr::sparta
