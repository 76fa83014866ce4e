#include "platform/image_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace atr::host {

namespace {

// Each retry follows a save of another run that finished in between; a few are plenty.
constexpr int lockTries = 10;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

ImageLock::~ImageLock() {
    release();
}

void ImageLock::release() {
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
}

void ImageLock::allowReplacement() {}

ImageLock::Result ImageLock::lock(const std::filesystem::path& path) {
    release();
    for (int attempt = 0; attempt < lockTries; ++attempt) {
        // Not blocking, for a pipe at that name; whether it is an image the load decides.
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) return Result::Failed;
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(descriptor);
            // Where the host keeps no locks (some network file systems), the run goes on unlocked.
            return busy ? Result::Busy : Result::Locked;
        }
        struct stat locked;
        struct stat named;
        if (::fstat(descriptor, &locked) == 0 && ::stat(path.c_str(), &named) == 0 &&
            sameFile(locked, named)) {
            handle_ = descriptor;
            return Result::Locked;
        }
        ::close(descriptor);
    }
    return Result::Busy;
}

}  // namespace atr::host
