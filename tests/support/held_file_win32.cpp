/*
 * Opens the file in the constructor and closes it in the destructor; sharing reads alone makes
 * Windows refuse opens for writing or deletion in between.
 */
#include <windows.h>

#include <stdexcept>

#include "support/held_file.h"

namespace atr::test {

HeldFile::HeldFile(const std::filesystem::path& path)
    : handle_(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null. Throwing here means the
    // destructor does not run on a bad handle.
    if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the file to hold");
}

HeldFile::~HeldFile() {
    ::CloseHandle(handle_);
}

}  // namespace atr::test
