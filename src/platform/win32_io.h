#pragma once
// Small Win32 steps shared by the host services in this folder (nothing outside it includes
// this).
#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "fs/file_time.h"
#include "platform/host_path.h"
#include "platform/native_file.h"

namespace atr::host::win32 {

// An open handle, closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : handle_(other.release()) {}
    Handle& operator=(Handle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    HANDLE release() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (valid()) ::CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

inline HANDLE handleOf(NativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

// Others may read a file while we read or write it, but nobody may write it meanwhile.
constexpr DWORD shareForReading = FILE_SHARE_READ;

// Writes every byte; false on any failure.
bool writeAll(HANDLE file, std::span<const std::uint8_t> bytes);
// Fills `bytes` from the file; false when the file ends first or a read fails.
bool readAll(HANDLE file, std::span<std::uint8_t> bytes);

// Creates the file `path` for writing, only when nothing has that name: an existing file or
// link, dangling or not, makes it fail with ERROR_FILE_EXISTS and is never followed.
// `attributes` are the new file's (FILE_ATTRIBUTE_NORMAL for none).
HANDLE createExclusive(const Path& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL);

// Creates a file of a fresh name "<stem>.XXXXXX.tmp" in `directory` as createExclusive does, and
// gives its name; INVALID_HANDLE_VALUE when no name could be created.
HANDLE createUnique(const Path& directory, const Path& stem, DWORD attributes, Path& name);

// A local time as the system's file time (UTC); nothing when it is no valid time.
std::optional<FILETIME> universalFileTime(const fileTime& localTime);
// Sets the modification time of an open file; false when that fails.
bool setModificationTime(HANDLE file, const fileTime& localTime);

// The attributes of what the path names itself (a link is not followed); nothing when it does
// not exist.
std::optional<DWORD> attributesOf(const Path& path);
constexpr bool isReparsePoint(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
constexpr bool isDirectoryItem(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether two open handles are the same file (volume and file index).
bool sameFile(HANDLE a, HANDLE b);

}  // namespace atr::host::win32
