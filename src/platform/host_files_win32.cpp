/*
 * Answers questions about files and directories through the wide Win32 calls, keeping no state
 * between calls. Simple queries read attributes by name; where a link must be followed or a device
 * told from a disk file, a handle is opened first and the question is put to that handle. Listing
 * and wildcard matching share one search helper, so the system itself does the matching. File
 * handles are held in win32::Handle, while the search handle is closed explicitly.
 */
#include <algorithm>
#include <thread>

#include "platform/host_files.h"
#include "platform/win32_io.h"

namespace atr::host {

namespace {

using win32::Handle;

bool attributeData(const Path& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != 0;
}

bool isDirectoryItem(DWORD attributes) {
    return win32::isDirectoryItem(attributes);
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
    // The basic level leaves the short 8.3 name out of each result, which is not used here. A
    // search that finds nothing fails just as an unreadable directory does, so both give an empty
    // optional.
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &item,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<Path> names;
    // The opening call has already filled item with the first match, so it must be handled before
    // asking for the next one.
    do {
        if (!isDotOrDotDot(item.cFileName)) names.emplace_back(item.cFileName);
    } while (::FindNextFileW(search, &item));
    ::FindClose(search);
    // Compares the raw wide characters without regard to locale or letter case rules: "B" (66)
    // sorts before "a" (97).
    std::sort(names.begin(), names.end(),
              [](const Path& a, const Path& b) { return a.native() < b.native(); });
    return names;
}

// Opens what the path finally names (links followed) to ask about it, without reading it and
// without keeping anybody from anything.
Handle openToInspect(const Path& path) {
    // Access 0 is enough to query metadata, and FILE_FLAG_BACKUP_SEMANTICS is what lets
    // CreateFileW open a directory as well.
    return Handle(::CreateFileW(path.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// A file on a disk, not a directory; devices ("NUL", "CON", "COM1") and pipes are none.
bool isRegularHandle(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    // The type is asked first, so file information is requested only for disk files.
    return ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
           !isDirectoryItem(info.dwFileAttributes);
}

// Type and size are taken from the open handle, not from the path, so they describe the very file
// that is read even if the name is given to another file meanwhile.
FileRead readOpenFile(HANDLE file, std::uint64_t limit) {
    if (!isRegularHandle(file)) return {ReadStatus::NotRegular, {}};
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0) return {ReadStatus::Failed, {}};
    // This comes before the allocation, so an oversized file costs no memory. The limit itself is
    // excluded: with a limit of 4096, a file of 4095 bytes is read and one of 4096 is refused.
    if (static_cast<std::uint64_t>(size.QuadPart) >= limit) return {ReadStatus::TooLarge, {}};
    FileRead result{ReadStatus::Ok,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(size.QuadPart))};
    if (!win32::readAll(file, result.bytes)) return {ReadStatus::Failed, {}};
    return result;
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

bool nameTaken(const Path& path) {
    return win32::attributesOf(path).has_value();
}

bool isRegularFile(const Path& path) {
    const Handle file = openToInspect(path);
    return file.valid() && isRegularHandle(file.get());
}

std::optional<std::uint64_t> fileSize(const Path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!attributeData(path, data) || isDirectoryItem(data.dwFileAttributes)) return std::nullopt;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool isReadOnlyFile(const Path& path) {
    const auto attributes = win32::attributesOf(path);
    // Missing names and directories are never reported as read-only files.
    if (!attributes || isDirectoryItem(*attributes)) return false;
    if ((*attributes & FILE_ATTRIBUTE_READONLY) != 0) return true;
    // A file whose access rights refuse this user; one that another program holds is not
    // read-only (its replacement fails later, with its own message).
    const Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The error code belongs to the failed open, so no other system call may come between. A
    // sharing violation has a different code and gives false.
    return !file.valid() && ::GetLastError() == ERROR_ACCESS_DENIED;
}

Path resolveLinks(const Path& path) {
    const auto attributes = win32::attributesOf(path);
    // A path that is no reparse point keeps the caller's spelling; only a followed link is
    // replaced by the system's full name.
    if (!attributes || !win32::isReparsePoint(*attributes)) return path;
    // The system follows every link on the way (and bounds their number) when it opens a file.
    const Handle file = openToInspect(path);
    if (!file.valid()) return path;
    std::wstring name(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // On success the result is the length without the ending null; when the buffer is too
        // small, it is the size needed including the null. A name of 300 characters first returns
        // 301 against a buffer of 260, the buffer grows to 302, and the second call returns 300,
        // which is then cut to size.
        const DWORD length = ::GetFinalPathNameByHandleW(
            file.get(), name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return path;
        if (length < name.size()) return Path(name.substr(0, length));
        name.assign(length + 1, L'\0');
    }
    return path;
}

FileRead readRegularFile(const Path& path, std::uint64_t limit) {
    const auto attributes = win32::attributesOf(path);
    // A name without attributes is not decided here: the open below fails on it and gives the same
    // status.
    if (attributes && isDirectoryItem(*attributes)) return {ReadStatus::CannotOpen, {}};
    const Handle file(::CreateFileW(path.c_str(), GENERIC_READ, win32::shareForReading, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return {ReadStatus::CannotOpen, {}};
    return readOpenFile(file.get(), limit);
}

bool createDirectory(const Path& path) {
    return ::CreateDirectoryW(path.c_str(), nullptr) != 0;
}

std::optional<std::vector<Path>> listDirectory(const Path& directory) {
    return findNames(joinHostPath(directory, L"*"));
}

std::vector<Path> matchWildcard(const Path& directory, const Path& pattern) {
    // A failed search becomes an empty list, so callers cannot tell a missing directory from a
    // pattern without matches.
    return findNames(joinHostPath(directory, pattern)).value_or(std::vector<Path>{});
}

std::optional<fileTime> lastWriteTime(const Path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!attributeData(path, data)) return std::nullopt;
    FILETIME local;
    SYSTEMTIME parts;
    // A failed conversion gives a default fileTime, which keeps it apart from the empty result for
    // a file that cannot be queried.
    if (!::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
        !::FileTimeToSystemTime(&local, &parts)) {
        return fileTime{};
    }
    return toFileTime(parts);
}

bool setLastWriteTime(const Path& path, const fileTime& localTime) {
    // The right to write attributes is enough to change the times, so no access to the contents is
    // requested. The backup flag admits directories too.
    const Handle file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, win32::shareForReading,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.valid() && win32::setModificationTime(file.get(), localTime);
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
        // A name that does not fit is cut and the buffer size is returned, so only a smaller
        // result is a whole name. The sizes tried are 261, 522 and so on, doubling up to 16704; if
        // none is enough, the path is empty.
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) return Path();
        if (length < size) return Path(buffer.substr(0, length));
    }
    return Path();
}

bool isInteractiveTerminal() {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so redirecting either stream to a file or
    // pipe gives false.
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) &&
           ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

unsigned processorCount() {
    // Zero means the library could not find the count; it is reported as one processor.
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

}  // namespace atr::host
