/*
 * Makes pipes and reads or sets owners with POSIX calls, throwing when a call fails; the hidden
 * mark has no counterpart here and throws at once.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "support/host_fixtures.h"

namespace atr::test {

// The process umask can still take bits away from 0644.
void makeFifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
}

FileOwner ownerOf(const std::filesystem::path& path) {
    struct stat info;
    // stat follows links, as chown below does, so both act on a link's target.
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("stat failed");
    return {info.st_uid, info.st_gid};
}

void setOwner(const std::filesystem::path& path, const FileOwner& owner) {
    if (::chown(path.c_str(), owner.user, owner.group) != 0) {
        throw std::runtime_error("chown failed");
    }
}

bool runningAsSuperuser() {
    // The effective user decides what the system permits, so a set-user-ID run counts as well.
    return ::geteuid() == 0;
}

void setHidden(const std::filesystem::path&) {
    throw std::runtime_error("no hidden mark on POSIX hosts");
}

bool isHidden(const std::filesystem::path&) {
    throw std::runtime_error("no hidden mark on POSIX hosts");
}

}  // namespace atr::test
