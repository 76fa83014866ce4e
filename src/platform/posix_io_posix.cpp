/*
 * Wraps POSIX calls into steps that either finish completely or report failure, so callers needn't
 * deal with partial transfers, interrupted calls or half-checked files. Opening for reading checks
 * the path, opens it, then checks the open descriptor again, and passes on only a descriptor that
 * met every test. Unique creation retries exclusive creation under new names, and setting a file's
 * time goes through the conversion from local time. Descriptors returned on success belong to the
 * caller.
 */
#include "platform/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/host_path.h"

namespace atr::host::posix {

namespace {

// Enough tries that only a directory we cannot write into makes all of them fail.
constexpr int uniqueNameTries = 100;

}  // namespace

bool writeAll(int descriptor, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One write may take only part of the data, so each round resumes at the first byte not
        // yet written.
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        // A result of 0 counts as failure too; retrying it could loop forever without progress.
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool readAll(int descriptor, std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        // Here 0 means the file ended with `bytes` still partly unfilled; what was read so far
        // stays in the buffer.
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

OpenedFile openRegularFile(const std::filesystem::path& path, std::uint64_t limit) {
    struct stat info;
    // stat follows links, so a link to a regular file passes. The empty result carries the
    // defaults: CannotOpen, descriptor -1, size 0.
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return {};
    if (!S_ISREG(info.st_mode)) return {ReadStatus::NotRegular};
    // Not blocking: should a pipe take the file's place before the open, the open returns.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return {};
    OpenedFile opened{ReadStatus::Ok, descriptor};
    // The path may name something else since the first check, so type and size are taken from the
    // file actually opened.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        opened.status = ReadStatus::NotRegular;
    } else if (static_cast<std::uint64_t>(info.st_size) >= limit) {
        opened.status = ReadStatus::TooLarge;
    } else {
        opened.size = static_cast<std::uint64_t>(info.st_size);
        return opened;
    }
    ::close(descriptor);
    // The descriptor is closed by now; -1 keeps the caller from using or closing a number the
    // system may hand out again.
    opened.descriptor = -1;
    return opened;
}

int createExclusive(int directory, const std::string& name) {
    // O_EXCL with O_CREAT also refuses a link at the name; O_NOFOLLOW says so twice.
    return ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
}

int createUnique(int directory, const std::string& stem, std::string& name) {
    for (int attempt = 0; attempt < uniqueNameTries; ++attempt) {
        const std::string candidate = temporaryName(stem).native();
        const int descriptor = createExclusive(directory, candidate);
        if (descriptor >= 0) {
            name = candidate;
            return descriptor;
        }
        // Only a name already taken is worth another try; an error such as a missing directory
        // would meet every candidate alike.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

std::optional<std::array<timespec, 2>> modificationTimes(const fileTime& localTime) {
    std::tm parts{};
    parts.tm_year = localTime.year - 1900;
    parts.tm_mon = localTime.month - 1;
    parts.tm_mday = localTime.day;
    parts.tm_hour = localTime.hour;
    parts.tm_min = localTime.minute;
    parts.tm_sec = localTime.second;
    // A negative value lets mktime work out whether daylight saving time applied on that date.
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    std::array<timespec, 2> times{};
    // Tells the system to leave the access time alone; the seconds beside it are then ignored.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds;
    return times;
}

bool setModificationTime(int descriptor, const fileTime& localTime) {
    const auto times = modificationTimes(localTime);
    return times && ::futimens(descriptor, times->data()) == 0;
}

}  // namespace atr::host::posix
