#pragma once
// A new version of a file, put in place of the old one in one step, so that there is never a
// moment without a whole file.
//
// The new version is written beside the target under a fresh name that nothing else has (it is
// created exclusively, so no link or file of the user's is followed or taken over). A target
// reached through links is the file the links name, replaced in its own directory; the links
// stay. The new version gets the old one's permissions and, where the process may set them, its
// owner and group. A new version that is not committed is removed.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/native_file.h"

namespace atr::host {

// What the new version may take the place of: the file the target's links name, or nothing at
// all (the target is a new file; anything at that name, a link included, makes commit fail).
enum class Replaces { ExistingFile, Nothing };

class FileReplacement {
public:
    explicit FileReplacement(const std::filesystem::path& target,
                             Replaces replaces = Replaces::ExistingFile);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The file that will be replaced (links followed).
    const std::filesystem::path& target() const { return target_; }

    // Creates the new version; false when it cannot be created beside the target.
    bool open();
    // True when every byte was written.
    bool write(std::span<const std::uint8_t> bytes);
    // Flushes the new version to stable storage and closes it; false when either fails.
    bool close();
    // Puts the closed new version in place of the target. When the target did not exist at
    // open, or must be new, a file that appeared there since is not replaced. False (and the
    // new version removed) when the step fails.
    bool commit();

private:
    // Where the new version is made: the target's directory.
    std::filesystem::path directory() const;
    void discard();

    std::filesystem::path target_;
    Replaces replaces_;
    std::filesystem::path temporary_;
    bool replacesExisting_ = false;
    bool closed_ = false;
    NativeFile handle_ = noNativeFile;
};

// Replaces or creates `target` with `bytes` through a FileReplacement; false when any step
// fails.
bool replaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace atr::host
