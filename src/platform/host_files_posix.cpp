/*
 * Answers questions about files and directories through POSIX calls on a path, keeping no state
 * between calls. The type and size queries share one stat helper that follows links, so a dangling
 * link counts as missing there; nameTaken and resolveLinks look at the link itself. Whole-file
 * reading works on a descriptor that is checked when it is opened, and wildcard matching filters
 * the sorted names from listDirectory.
 */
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

#include "platform/posix_io.h"

namespace atr::host {

namespace {

bool statPath(const Path& path, struct stat& info) {
    return ::stat(path.c_str(), &info) == 0;
}

fileTime toFileTime(const std::tm& parts) {
    // std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes year
    // 2024, month 1.
    return fileTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                    parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

bool wildcardMatches(const std::string& pattern, const std::string& name) {
    // With no flags set, "*" also matches a leading dot, so hidden names are included.
    if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
    // "NAME.*" also takes a name without any dot, so "*.*" means every file.
    const bool endsInDotStar =
        pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0;
    if (!endsInDotStar || name.find('.') != std::string::npos) return false;
    // For "READ*.*" and "README" the first match fails for want of a dot; the stem "READ*" then
    // matches.
    const std::string stem = pattern.substr(0, pattern.size() - 2);
    return ::fnmatch(stem.c_str(), name.c_str(), 0) == 0;
}

}  // namespace

bool exists(const Path& path) {
    struct stat info;
    return statPath(path, info);
}

bool nameTaken(const Path& path) {
    struct stat info;
    // lstat does not follow the last link, so a link that leads nowhere still occupies its name.
    return ::lstat(path.c_str(), &info) == 0;
}

bool isDirectory(const Path& path) {
    struct stat info;
    return statPath(path, info) && S_ISDIR(info.st_mode);
}

bool isFile(const Path& path) {
    struct stat info;
    return statPath(path, info) && !S_ISDIR(info.st_mode);
}

bool isRegularFile(const Path& path) {
    struct stat info;
    return statPath(path, info) && S_ISREG(info.st_mode);
}

std::optional<std::uint64_t> fileSize(const Path& path) {
    struct stat info;
    if (!statPath(path, info) || S_ISDIR(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool isReadOnlyFile(const Path& path) {
    struct stat info;
    if (!statPath(path, info)) return false;
    constexpr mode_t anyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
    if ((info.st_mode & anyWrite) == 0) return true;
    // errno is read only after access has failed. Other errors, such as a name that vanished
    // meanwhile, do not count as read-only.
    return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
}

Path resolveLinks(const Path& path) {
    // The host's own limit on links in one path lookup.
    constexpr int maxLinks = 40;
    Path current = path;
    for (int followed = 0; followed < maxLinks; ++followed) {
        std::error_code error;
        // A name that does not exist is no symlink either, so the loop stops there and a dangling
        // link yields its destination. A circle of links ends at the limit with the name reached
        // by then.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) break;
        const Path target = std::filesystem::read_symlink(current, error);
        if (error) break;
        // A link /a/x to ../b/y becomes /a/../b/y. The ".." stays in the text, because removing it
        // could name another place when a directory on the way is itself a link.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

FileRead readRegularFile(const Path& path, std::uint64_t limit) {
    const posix::OpenedFile opened = posix::openRegularFile(path, limit);
    if (opened.status != ReadStatus::Ok) return {opened.status, {}};
    FileRead result{ReadStatus::Ok,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(opened.size))};
    // A failed read drops the partly filled buffer but does not return yet, so the descriptor is
    // closed on both outcomes.
    if (!posix::readAll(opened.descriptor, result.bytes)) result = {ReadStatus::Failed, {}};
    ::close(opened.descriptor);
    return result;
}

bool createDirectory(const Path& path) {
    // The process's umask takes bits away from 0777, so the user's own settings decide the final
    // permissions.
    return ::mkdir(path.c_str(), 0777) == 0;
}

std::optional<std::vector<Path>> listDirectory(const Path& directory) {
    // opendir refuses an empty path, so it is turned into the current directory.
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
    // An unreadable directory looks the same to the caller as one without matches.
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
    // A time that cannot be converted gives a default fileTime; an empty result is kept for a
    // failed stat.
    if (::localtime_r(&seconds, &parts) == nullptr) return fileTime{};
    return toFileTime(parts);
}

bool setLastWriteTime(const Path& path, const fileTime& localTime) {
    const auto times = posix::modificationTimes(localTime);
    // The check of times comes first, so a local time that could not be converted never reaches
    // the system call. Flag 0 makes the call follow links.
    return times && ::utimensat(AT_FDCWD, path.c_str(), times->data(), 0) == 0;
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
    // The library may answer 0 when the count is unknown; callers get at least 1 and can divide by
    // it.
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

}  // namespace atr::host
