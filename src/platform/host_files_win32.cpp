#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <thread>

#include "platform/host_files.h"

namespace atr::host {

namespace {

// Others may read a file while we read or write it, but nobody may write it meanwhile.
constexpr DWORD shareForReading = FILE_SHARE_READ;

bool attributesOf(const Path& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != 0;
}

bool isDirectoryItem(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

fileTime toFileTime(const SYSTEMTIME& parts) {
    return fileTime{parts.wYear, parts.wMonth,  parts.wDay,
                    parts.wHour, parts.wMinute, parts.wSecond};
}

bool isDotOrDotDot(const wchar_t* name) {
    return std::wstring_view(name) == L"." || std::wstring_view(name) == L"..";
}

// The names a directory search finds, without "." and "..", sorted so that runs are
// reproducible.
std::optional<std::vector<Path>> findNames(const Path& pattern) {
    WIN32_FIND_DATAW item;
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &item,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<Path> names;
    do {
        if (!isDotOrDotDot(item.cFileName)) names.emplace_back(item.cFileName);
    } while (::FindNextFileW(search, &item));
    ::FindClose(search);
    std::sort(names.begin(), names.end(),
              [](const Path& a, const Path& b) { return a.native() < b.native(); });
    return names;
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

bool writeAll(int descriptor, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // _write takes at most INT_MAX bytes at a time.
        const unsigned chunk =
            static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        const int written = ::_write(descriptor, bytes.data() + done, chunk);
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool exists(const Path& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isDirectory(const Path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && isDirectoryItem(attributes);
}

bool isFile(const Path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !isDirectoryItem(attributes);
}

std::optional<std::uint64_t> fileSize(const Path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!attributesOf(path, data) || isDirectoryItem(data.dwFileAttributes)) return std::nullopt;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const Path& path, std::uint64_t limit) {
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, shareForReading, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return std::nullopt;
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        static_cast<std::uint64_t>(size.QuadPart) >= limit) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(file.get(), bytes.data() + done, chunk, &got, nullptr) || got == 0) {
            return std::nullopt;
        }
        done += got;
    }
    return bytes;
}

bool writeWholeFile(const Path& path, std::span<const std::uint8_t> bytes) {
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, shareForReading, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

bool createDirectory(const Path& path) {
    return ::CreateDirectoryW(path.c_str(), nullptr) != 0;
}

bool removeFile(const Path& path) {
    return ::DeleteFileW(path.c_str()) != 0;
}

bool renamePath(const Path& from, const Path& to) {
    return ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::optional<std::vector<Path>> listDirectory(const Path& directory) {
    return findNames(joinHostPath(directory, L"*"));
}

std::vector<Path> matchWildcard(const Path& directory, const Path& pattern) {
    return findNames(joinHostPath(directory, pattern)).value_or(std::vector<Path>{});
}

std::optional<fileTime> lastWriteTime(const Path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!attributesOf(path, data)) return std::nullopt;
    FILETIME local;
    SYSTEMTIME parts;
    if (!::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
        !::FileTimeToSystemTime(&local, &parts)) {
        return fileTime{};
    }
    return toFileTime(parts);
}

bool setLastWriteTime(const Path& path, const fileTime& localTime) {
    SYSTEMTIME parts{};
    parts.wYear = static_cast<WORD>(localTime.year);
    parts.wMonth = static_cast<WORD>(localTime.month);
    parts.wDay = static_cast<WORD>(localTime.day);
    parts.wHour = static_cast<WORD>(localTime.hour);
    parts.wMinute = static_cast<WORD>(localTime.minute);
    parts.wSecond = static_cast<WORD>(localTime.second);
    FILETIME local;
    FILETIME universal;
    if (!::SystemTimeToFileTime(&parts, &local) || !::LocalFileTimeToFileTime(&local, &universal)) {
        return false;
    }
    Handle file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, shareForReading, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.valid() && ::SetFileTime(file.get(), nullptr, nullptr, &universal) != 0;
}

fileTime currentLocalTime() {
    SYSTEMTIME parts;
    ::GetLocalTime(&parts);
    return toFileTime(parts);
}

Path programPath() {
    // Long paths do not fit the classic buffer of MAX_PATH characters: grow until the name fits.
    for (DWORD size = MAX_PATH + 1; size <= 32768; size *= 2) {
        std::wstring buffer(size, L'\0');
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) return Path();
        if (length < size) return Path(buffer.substr(0, length));
    }
    return Path();
}

bool isInteractiveTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) &&
           ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

unsigned processorCount() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) ::_close(descriptor_);
}

bool OutputFile::open(const Path& path) {
    descriptor_ = ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                           _S_IREAD | _S_IWRITE);
    return descriptor_ >= 0;
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
    return descriptor_ >= 0 && writeAll(descriptor_, bytes);
}

bool OutputFile::close() {
    if (descriptor_ < 0) return false;
    // _commit is FlushFileBuffers: the bytes are on the disk before the rename.
    const bool synced = ::_commit(descriptor_) == 0;
    const bool closed = ::_close(descriptor_) == 0;
    descriptor_ = -1;
    return synced && closed;
}

}  // namespace atr::host
