#include "platform/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix_io.h"

namespace atr::host {

namespace {

bool changeOwner(int descriptor, uid_t owner, gid_t group) {
    return ::fchown(descriptor, owner, group) == 0;
}

// The old file's owner and group where the process may give them, and its permissions; a group
// that could not be kept gets no more than everyone else.
void keepOwnerAndMode(int descriptor, const struct stat& old) {
    struct stat now;
    if (::fstat(descriptor, &now) != 0) return;
    // Only the superuser may give the owner; a member of the group may give the group.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        !changeOwner(descriptor, old.st_uid, old.st_gid)) {
        changeOwner(descriptor, static_cast<uid_t>(-1), old.st_gid);
    }
    if (::fstat(descriptor, &now) != 0) return;
    mode_t mode = old.st_mode & 07777;
    if (now.st_uid != old.st_uid) mode &= ~S_ISUID;
    if (now.st_gid != old.st_gid) {
        mode = (mode & ~(S_IRWXG | S_ISGID)) | ((mode & S_IRWXO) << 3);
    }
    ::fchmod(descriptor, mode);
}

// Moves `from` to `to` only when nothing is at `to`.
bool moveToNewName(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a hard link fails the same way on an existing name.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Makes the rename itself reach stable storage; failures change nothing that was promised.
void syncDirectory(const std::filesystem::path& directory) {
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

}  // namespace

bool FileReplacement::open() {
    const std::filesystem::path folder = directory();
    const int directoryDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryDescriptor < 0) return false;
    std::string name;
    handle_ = posix::createUnique(directoryDescriptor, target_.filename().native(), name);
    ::close(directoryDescriptor);
    if (handle_ < 0) return false;
    temporary_ = folder / name;
    if (replaces_ == Replaces::Nothing) return true;
    struct stat old;
    replacesExisting_ = ::stat(target_.c_str(), &old) == 0;
    if (replacesExisting_ && S_ISREG(old.st_mode)) keepOwnerAndMode(handle_, old);
    return true;
}

bool FileReplacement::write(std::span<const std::uint8_t> bytes) {
    return handle_ >= 0 && posix::writeAll(handle_, bytes);
}

bool FileReplacement::close() {
    if (handle_ < 0) return false;
    const bool synced = ::fsync(handle_) == 0;
    const bool closed = ::close(handle_) == 0;
    handle_ = -1;
    closed_ = synced && closed;
    return closed_;
}

bool FileReplacement::commit() {
    if (!closed_ || temporary_.empty()) return false;
    const bool moved = replacesExisting_ ? ::rename(temporary_.c_str(), target_.c_str()) == 0
                                         : moveToNewName(temporary_, target_);
    if (!moved) {
        discard();
        return false;
    }
    temporary_.clear();
    syncDirectory(directory());
    return true;
}

void FileReplacement::discard() {
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace atr::host
