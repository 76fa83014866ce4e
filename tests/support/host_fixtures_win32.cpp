#include <windows.h>

#include <stdexcept>

#include "support/host_fixtures.h"

namespace atr::test {

// Windows has no named pipes in its file systems and no owner numbers: the tests that need them
// are skipped there.
void makeFifo(const std::filesystem::path&) {
    throw std::runtime_error("no pipes in Windows file systems");
}

FileOwner ownerOf(const std::filesystem::path&) {
    throw std::runtime_error("no owner numbers on Windows");
}

void setOwner(const std::filesystem::path&, const FileOwner&) {
    throw std::runtime_error("no owner numbers on Windows");
}

bool runningAsSuperuser() {
    return false;
}

void setHidden(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !::SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN)) {
        throw std::runtime_error("cannot mark the file hidden");
    }
}

bool isHidden(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

}  // namespace atr::test
