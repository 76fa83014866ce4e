#pragma once
// The host-side steps of extraction and adding: directories, whole files and their dates.
#include <optional>

#include "fs/file_time.h"
#include "image/bytes.h"
#include "platform/host_path.h"

namespace atr {

// Host files of this size or more are not added: no Atari disk holds them.
constexpr std::uint64_t hostFileLimit = 0x1000000;

// Creates a host directory and any missing parents; failures show up at the next file write.
void createHostDirectories(const host::Path& path);

// Creates or replaces a host file and, when a date is given, sets its modification time (local
// time; a failure there is ignored). False when the file cannot be created or fully written.
bool writeHostFile(const host::Path& hostPath, const Bytes& bytes,
                   const std::optional<fileTime>& date);

// The whole host file and its modification time in local time (zeros when unknown). False when
// it cannot be read or holds hostFileLimit bytes or more.
bool readHostFile(const host::Path& hostPath, Bytes& bytes, fileTime& time);

}  // namespace atr
