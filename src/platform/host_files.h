#pragma once
// The host's files and directories.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fs/file_time.h"
#include "platform/host_path.h"

namespace atr::host {

bool exists(const Path& path);
// Anything at all has this name: a file, a directory or a link, even one that leads nowhere.
bool nameTaken(const Path& path);
bool isDirectory(const Path& path);
// An existing file that is not a directory.
bool isFile(const Path& path);
// A plain file: not a directory, pipe, device or socket (links are followed).
bool isRegularFile(const Path& path);
std::optional<std::uint64_t> fileSize(const Path& path);
// An existing file that nobody may change: its permissions allow no writing (the superuser, who
// may write anyway, is held to them too), or the host refuses this process.
bool isReadOnlyFile(const Path& path);
// The file a path finally names, with each link on the way followed (a relative link from the
// link's own directory); the path itself when it is no link. A dangling link gives the name it
// points to.
Path resolveLinks(const Path& path);

enum class ReadStatus { Ok, CannotOpen, NotRegular, TooLarge, Failed };

struct FileRead {
    ReadStatus status = ReadStatus::CannotOpen;
    std::vector<std::uint8_t> bytes;  // the whole file when Ok
};

// Reads a regular file whole, in one pass, after checking its size against `limit` (files of
// `limit` bytes or more are TooLarge). Pipes, devices and sockets are never read (NotRegular):
// they could block the run or answer without end. A directory cannot be opened.
FileRead readRegularFile(const Path& path, std::uint64_t limit);
// The bytes of readRegularFile, or nothing when it did not end Ok.
std::optional<std::vector<std::uint8_t>> readWholeFile(const Path& path, std::uint64_t limit);

// Creates one directory; false when the system refuses (an existing one included).
bool createDirectory(const Path& path);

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

}  // namespace atr::host
