#pragma once
// Host files that std::filesystem cannot make or describe, for the tests of how the program meets
// the host: pipes, owners, Windows file marks, and a snapshot of a whole directory to see that a
// run left it alone.
#include <filesystem>
#include <map>
#include <string>

namespace atr::test {

void makeFifo(const std::filesystem::path& path);

struct FileOwner {
    unsigned user = 0;
    unsigned group = 0;
    friend bool operator==(const FileOwner&, const FileOwner&) = default;
};
FileOwner ownerOf(const std::filesystem::path& path);
void setOwner(const std::filesystem::path& path, const FileOwner& owner);
bool runningAsSuperuser();

// The hidden mark of a Windows file (POSIX hosts have none: both throw there).
void setHidden(const std::filesystem::path& path);
bool isHidden(const std::filesystem::path& path);

// Every item below `directory` (links not followed) with what it is: a regular file's bytes,
// a link's target, "<dir>", "<fifo>" or "<other>", and each item's permission bits.
using DirectorySnapshot = std::map<std::string, std::string>;
DirectorySnapshot snapshotOf(const std::filesystem::path& directory);

}  // namespace atr::test
