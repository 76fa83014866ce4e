#pragma once
// Writing files and directories below a directory without ever leaving it (for extraction).
//
// Nothing below the base directory is followed when it is a link: a linked directory is not
// entered, a link at a file's name is not written through, a file is never truncated in place
// (another name of it, a hard link, could lie outside). The base directory itself is the user's
// choice and may be reached through links.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "fs/file_time.h"
#include "platform/host_path.h"

namespace atr::host {

struct TreeOutcome {
    enum class Kind { Done, Link, Failed };
    Kind kind = Kind::Failed;
    std::size_t level = 0;  // for Link: the index of the level that is a link
};

// Makes the directories levels[0], levels[0]/levels[1], ... below `base` where missing.
TreeOutcome createDirectoriesBelow(const std::filesystem::path& base,
                                   const std::vector<Path>& levels);

// Writes the file levels.back() inside the directories before it (made where missing). A new
// name is created exclusively; an existing regular file is replaced by a new file put in its
// place in one step; anything else at the name is left alone (Failed). The modification time is
// set from `time` (local time) when given; a failure there is ignored.
TreeOutcome writeFileBelow(const std::filesystem::path& base, const std::vector<Path>& levels,
                           std::span<const std::uint8_t> bytes,
                           const std::optional<fileTime>& time);

}  // namespace atr::host
