#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <thread>

namespace atr::host {

namespace {

bool statPath(const Path& path, struct stat& info) {
    return ::stat(path.c_str(), &info) == 0;
}

bool writeAll(int descriptor, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

fileTime toFileTime(const std::tm& parts) {
    return fileTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                    parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

bool wildcardMatches(const std::string& pattern, const std::string& name) {
    if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
    // "NAME.*" also takes a name without any dot, so "*.*" means every file.
    const bool endsInDotStar =
        pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0;
    if (!endsInDotStar || name.find('.') != std::string::npos) return false;
    const std::string stem = pattern.substr(0, pattern.size() - 2);
    return ::fnmatch(stem.c_str(), name.c_str(), 0) == 0;
}

}  // namespace

bool exists(const Path& path) {
    struct stat info;
    return statPath(path, info);
}

bool isDirectory(const Path& path) {
    struct stat info;
    return statPath(path, info) && S_ISDIR(info.st_mode);
}

bool isFile(const Path& path) {
    struct stat info;
    return statPath(path, info) && !S_ISDIR(info.st_mode);
}

std::optional<std::uint64_t> fileSize(const Path& path) {
    struct stat info;
    if (!statPath(path, info) || S_ISDIR(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const Path& path, std::uint64_t limit) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> result;
    struct stat info;
    if (::fstat(descriptor, &info) == 0 && !S_ISDIR(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) < limit) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        bool failed = false;
        while (done < bytes.size()) {
            const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                failed = true;
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        if (!failed) result = std::move(bytes);
    }
    ::close(descriptor);
    return result;
}

bool writeWholeFile(const Path& path, std::span<const std::uint8_t> bytes) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) return false;
    const bool written = writeAll(descriptor, bytes);
    return (::close(descriptor) == 0) && written;
}

bool createDirectory(const Path& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool removeFile(const Path& path) {
    return ::unlink(path.c_str()) == 0;
}

bool renamePath(const Path& from, const Path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::optional<std::vector<Path>> listDirectory(const Path& directory) {
    DIR* stream = ::opendir(directory.empty() ? "." : directory.c_str());
    if (stream == nullptr) return std::nullopt;
    std::vector<Path> names;
    while (const dirent* item = ::readdir(stream)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(stream);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<Path> matchWildcard(const Path& directory, const Path& pattern) {
    std::vector<Path> matches;
    const auto names = listDirectory(directory);
    if (!names) return matches;
    for (const Path& name : *names) {
        if (wildcardMatches(pattern.native(), name.native())) matches.push_back(name);
    }
    return matches;
}

std::optional<fileTime> lastWriteTime(const Path& path) {
    struct stat info;
    if (!statPath(path, info)) return std::nullopt;
    std::tm parts{};
    const std::time_t seconds = info.st_mtime;
    if (::localtime_r(&seconds, &parts) == nullptr) return fileTime{};
    return toFileTime(parts);
}

bool setLastWriteTime(const Path& path, const fileTime& localTime) {
    std::tm parts{};
    parts.tm_year = localTime.year - 1900;
    parts.tm_mon = localTime.month - 1;
    parts.tm_mday = localTime.day;
    parts.tm_hour = localTime.hour;
    parts.tm_min = localTime.minute;
    parts.tm_sec = localTime.second;
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    if (seconds == static_cast<std::time_t>(-1)) return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds;
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

fileTime currentLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (::localtime_r(&now, &parts) == nullptr) return fileTime{};
    return toFileTime(parts);
}

Path programPath() {
    std::error_code error;
    Path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return Path();
    return path;
}

bool isInteractiveTerminal() {
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

unsigned processorCount() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool OutputFile::open(const Path& path) {
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return descriptor_ >= 0;
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
    return descriptor_ >= 0 && writeAll(descriptor_, bytes);
}

bool OutputFile::close() {
    if (descriptor_ < 0) return false;
    const bool synced = ::fsync(descriptor_) == 0;
    const bool closed = ::close(descriptor_) == 0;
    descriptor_ = -1;
    return synced && closed;
}

}  // namespace atr::host
