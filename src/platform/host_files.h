#pragma once
// The host's files and directories.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fs/file_time.h"
#include "platform/host_path.h"

namespace atr::host {

bool exists(const Path& path);
bool isDirectory(const Path& path);
// An existing file that is not a directory.
bool isFile(const Path& path);
std::optional<std::uint64_t> fileSize(const Path& path);

// The whole file, or nothing when it cannot be opened or read, or holds `limit` bytes or more.
std::optional<std::vector<std::uint8_t>> readWholeFile(const Path& path, std::uint64_t limit);

// Creates or replaces a file with the given bytes; false when it cannot be created or fully
// written.
bool writeWholeFile(const Path& path, std::span<const std::uint8_t> bytes);

// Creates one directory; false when the system refuses (an existing one included).
bool createDirectory(const Path& path);

bool removeFile(const Path& path);
// Replaces `to` by `from` in one step.
bool renamePath(const Path& from, const Path& to);

// The names in a directory (without "." and ".."), sorted by their native text so that runs are
// reproducible; nothing when the directory cannot be read.
std::optional<std::vector<Path>> listDirectory(const Path& directory);

// The names in `directory` that the wildcard `pattern` ("*" and "?") matches, sorted as above;
// "*.*" matches every name, also one without a dot, as the usual command-line wildcard does.
// Windows matches as its own directory search does: without letter case, and short 8.3 names
// too.
std::vector<Path> matchWildcard(const Path& directory, const Path& pattern);

// Modification time of a file in local time.
std::optional<fileTime> lastWriteTime(const Path& path);
// Sets the modification time from a local time; false when that fails.
bool setLastWriteTime(const Path& path, const fileTime& localTime);

fileTime currentLocalTime();

// Full path of the running program file; empty when it cannot be found.
Path programPath();

// Whether standard input and standard output are both a terminal.
bool isInteractiveTerminal();

unsigned processorCount();

// A file written in steps that reach stable storage on close (for the safe save of images).
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    bool open(const Path& path);
    // True when every byte was written.
    bool write(std::span<const std::uint8_t> bytes);
    // Flushes to stable storage and closes; true when both succeeded.
    bool close();

private:
    int descriptor_ = -1;
};

}  // namespace atr::host
