#include "platform/file_replacement.h"
#include "platform/win32_io.h"

namespace atr::host {

namespace {

// The marks of the old file that the new version takes over (a read-only one is refused before
// any save).
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

bool FileReplacement::open() {
    const auto old = replaces_ == Replaces::Nothing ? std::nullopt : win32::attributesOf(target_);
    replacesExisting_ = old.has_value();
    const DWORD attributes =
        old && (*old & keptAttributes) != 0 ? (*old & keptAttributes) : FILE_ATTRIBUTE_NORMAL;
    const std::filesystem::path folder = directory();
    Path name;
    const HANDLE file = win32::createUnique(folder, target_.filename(), attributes, name);
    if (file == INVALID_HANDLE_VALUE) return false;
    handle_ = reinterpret_cast<NativeFile>(file);
    temporary_ = joinHostPath(folder, name);
    return true;
}

bool FileReplacement::write(std::span<const std::uint8_t> bytes) {
    return handle_ != noNativeFile && win32::writeAll(win32::handleOf(handle_), bytes);
}

bool FileReplacement::close() {
    if (handle_ == noNativeFile) return false;
    const bool flushed = ::FlushFileBuffers(win32::handleOf(handle_)) != 0;
    const bool closed = ::CloseHandle(win32::handleOf(handle_)) != 0;
    handle_ = noNativeFile;
    closed_ = flushed && closed;
    return closed_;
}

bool FileReplacement::commit() {
    if (!closed_ || temporary_.empty()) return false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails on any name that appeared meanwhile. A
    // file that another program holds open cannot be replaced: the old one then stays.
    const DWORD replace = replacesExisting_ ? MOVEFILE_REPLACE_EXISTING : 0;
    if (!::MoveFileExW(temporary_.c_str(), target_.c_str(), replace | MOVEFILE_WRITE_THROUGH)) {
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void FileReplacement::discard() {
    if (handle_ != noNativeFile) ::CloseHandle(win32::handleOf(handle_));
    handle_ = noNativeFile;
    if (!temporary_.empty()) ::DeleteFileW(temporary_.c_str());
    temporary_.clear();
}

}  // namespace atr::host
