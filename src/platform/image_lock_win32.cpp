#include "platform/image_lock.h"
#include "platform/win32_io.h"

namespace atr::host {

namespace {

// Each retry follows a save of another run that finished in between; a few are plenty.
constexpr int lockTries = 10;

// Windows locks are binding on every reader: the lock is on one byte far beyond the end of any
// image, so that other programs still read the image while a run holds it.
constexpr DWORD lockByteHigh = 1;  // offset 4 GB

// Opened for reading, sharing everything, so the lock keeps nobody from opening the file.
win32::Handle openShared(const std::filesystem::path& path) {
    return win32::Handle(::CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

ImageLock::~ImageLock() {
    release();
}

void ImageLock::release() {
    if (handle_ != noNativeFile) ::CloseHandle(win32::handleOf(handle_));
    handle_ = noNativeFile;
}

void ImageLock::allowReplacement() {
    // Windows replaces no file that is open, not even by the run that saves it.
    release();
}

ImageLock::Result ImageLock::lock(const std::filesystem::path& path) {
    release();
    for (int attempt = 0; attempt < lockTries; ++attempt) {
        win32::Handle file = openShared(path);
        if (!file.valid()) return Result::Failed;
        OVERLAPPED at{};
        at.OffsetHigh = lockByteHigh;
        if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                          &at)) {
            // Where the host keeps no locks (some network shares), the run goes on unlocked.
            return ::GetLastError() == ERROR_LOCK_VIOLATION ? Result::Busy : Result::Locked;
        }
        const win32::Handle named = openShared(path);
        if (named.valid() && win32::sameFile(file.get(), named.get())) {
            handle_ = reinterpret_cast<NativeFile>(file.release());
            return Result::Locked;
        }
    }
    return Result::Busy;
}

}  // namespace atr::host
