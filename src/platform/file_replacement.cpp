/*
 * Fixes the target path once at construction and runs the whole replacement in order; the first
 * failing step ends the chain, and the destructor then removes what is left.
 */
#include "platform/file_replacement.h"

#include "platform/host_files.h"

namespace atr::host {

FileReplacement::FileReplacement(const std::filesystem::path& target, Replaces replaces)
    : target_(replaces == Replaces::Nothing ? target : resolveLinks(target)), replaces_(replaces) {}

FileReplacement::~FileReplacement() {
    discard();
}

std::filesystem::path FileReplacement::directory() const {
    // A bare name such as "game.atr" has no parent path, so it means the current directory.
    return target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
}

bool replaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    FileReplacement file(target);
    return file.open() && file.write(bytes) && file.close() && file.commit();
}

}  // namespace atr::host
