#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "support/held_file.h"

namespace atr::test {

// POSIX knows no share modes: the file is only kept open.
HeldFile::HeldFile(const std::filesystem::path& path)
    : handle_(reinterpret_cast<void*>(static_cast<std::intptr_t>(::open(path.c_str(), O_RDONLY)))) {
    if (reinterpret_cast<std::intptr_t>(handle_) < 0) {
        throw std::runtime_error("cannot open the file to hold");
    }
}

HeldFile::~HeldFile() {
    ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(handle_)));
}

}  // namespace atr::test
