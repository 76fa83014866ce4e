#pragma once
// Small POSIX steps shared by the host services in this folder (nothing outside it includes
// this).
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

#include "fs/file_time.h"
#include "platform/host_files.h"

namespace atr::host::posix {

// Writes every byte, going on after interrupted calls; false on any failure.
bool writeAll(int descriptor, std::span<const std::uint8_t> bytes);

// Fills `bytes` from the file, going on after interrupted calls; false when the file ends first
// or a read fails.
bool readAll(int descriptor, std::span<std::uint8_t> bytes);

struct OpenedFile {
    ReadStatus status = ReadStatus::CannotOpen;
    int descriptor = -1;     // when Ok: open for reading, the caller's to close
    std::uint64_t size = 0;  // when Ok
};

// Opens a regular file for reading, after checking what the path names: a directory cannot be
// opened, pipes, devices and sockets are never opened (NotRegular), as they could block the run
// or answer without end, and files of `limit` bytes or more are TooLarge.
OpenedFile openRegularFile(const std::filesystem::path& path, std::uint64_t limit);

// Creates the file `name` in the directory `directory` (AT_FDCWD for the working directory)
// for writing, only when nothing has that name: an existing file or link, dangling or not,
// makes it fail with EEXIST and is never followed. New files get the mode the host gives them
// (0666 less the umask).
int createExclusive(int directory, const std::string& name);

// Creates a file of a fresh name "<stem>.XXXXXX.tmp" in `directory` as createExclusive does, and
// gives its name; -1 when no name could be created.
int createUnique(int directory, const std::string& stem, std::string& name);

// The times of futimens and utimensat that set the modification time to a local time and leave
// the access time; nothing when the C library cannot convert it.
std::optional<std::array<timespec, 2>> modificationTimes(const fileTime& localTime);
// Sets the modification time of an open file; false when that fails.
bool setModificationTime(int descriptor, const fileTime& localTime);

}  // namespace atr::host::posix
