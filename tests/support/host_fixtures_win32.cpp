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

}  // namespace atr::test
