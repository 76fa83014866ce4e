#pragma once
// The host-side steps of extraction and adding: directories, whole files and their dates.

#include "fs/file_time.h"
#include "image/bytes.h"
#include "platform/host_path.h"

namespace atr {

// Host files of this size or more are not added: no Atari disk holds them.
constexpr std::uint64_t hostFileLimit = 0x1000000;

// Creates a host directory and any missing parents; failures show up at the next file write.
void createHostDirectories(const host::Path& path);

// The whole host file and its modification time in local time (zeros when unknown). False when
// it cannot be read or holds hostFileLimit bytes or more.
bool readHostFile(const host::Path& hostPath, Bytes& bytes, fileTime& time);

}  // namespace atr
