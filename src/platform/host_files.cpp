/*
 * Reduces a read result to its bytes, moved out rather than copied; the failure reason is dropped.
 */
#include "platform/host_files.h"

namespace atr::host {

std::optional<std::vector<std::uint8_t>> readWholeFile(const Path& path, std::uint64_t limit) {
    FileRead read = readRegularFile(path, limit);
    if (read.status != ReadStatus::Ok) return std::nullopt;
    return std::move(read.bytes);
}

}  // namespace atr::host
