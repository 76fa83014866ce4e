/*
 * Small wrappers over Win32 file calls that report failure through the return value: false, an
 * empty optional or INVALID_HANDLE_VALUE. createUnique retries createExclusive with fresh names,
 * and setModificationTime relies on universalFileTime for its conversion. Nothing is kept between
 * calls, and a handle that is returned stays open for the caller to close.
 */
#include <algorithm>

#include "platform/win32_io.h"

namespace atr::host::win32 {

namespace {

// Enough tries that only a directory we cannot write into makes all of them fail.
constexpr int uniqueNameTries = 100;

// ReadFile and WriteFile take at most a DWORD of bytes at a time.
constexpr std::size_t largestStep = std::size_t{1} << 30;

}  // namespace

// An empty span succeeds without touching the file. After a false return, part of the bytes may
// already be written.
bool writeAll(HANDLE file, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A 2.5 GiB buffer goes out as steps of 1, 1 and 0.5 GiB.
        const auto step = static_cast<DWORD>(std::min(bytes.size() - done, largestStep));
        DWORD written = 0;
        // A successful call that moves no bytes counts as failure, or the loop would never end.
        if (!::WriteFile(file, bytes.data() + done, step, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

bool readAll(HANDLE file, std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto step = static_cast<DWORD>(std::min(bytes.size() - done, largestStep));
        DWORD got = 0;
        // At end of file ReadFile succeeds with zero bytes, so a file shorter than the buffer
        // gives false.
        if (!::ReadFile(file, bytes.data() + done, step, &got, nullptr) || got == 0) return false;
        done += got;
    }
    return true;
}

HANDLE createExclusive(const Path& path, DWORD attributes) {
    // CREATE_NEW fails on any existing name, a link included, without following it.
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, shareForReading, nullptr, CREATE_NEW,
                         attributes, nullptr);
}

HANDLE createUnique(const Path& directory, const Path& stem, DWORD attributes, Path& name) {
    for (int attempt = 0; attempt < uniqueNameTries; ++attempt) {
        const Path candidate = temporaryName(stem);
        const HANDLE file = createExclusive(joinHostPath(directory, candidate), attributes);
        if (file != INVALID_HANDLE_VALUE) {
            // Only success sets `name`, and to the bare file name without the directory.
            name = candidate;
            return file;
        }
        const DWORD error = ::GetLastError();
        // Only a taken name is worth another try; other errors end the search at once.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

std::optional<FILETIME> universalFileTime(const fileTime& localTime) {
    SYSTEMTIME parts{};
    parts.wYear = static_cast<WORD>(localTime.year);
    parts.wMonth = static_cast<WORD>(localTime.month);
    parts.wDay = static_cast<WORD>(localTime.day);
    parts.wHour = static_cast<WORD>(localTime.hour);
    parts.wMinute = static_cast<WORD>(localTime.minute);
    parts.wSecond = static_cast<WORD>(localTime.second);
    FILETIME local;
    FILETIME universal;
    // A date that does not exist, such as month 13, fails here.
    if (!::SystemTimeToFileTime(&parts, &local) || !::LocalFileTimeToFileTime(&local, &universal)) {
        return std::nullopt;
    }
    return universal;
}

bool setModificationTime(HANDLE file, const fileTime& localTime) {
    const auto universal = universalFileTime(localTime);
    // The null pointers leave the creation and last access times as they are.
    return universal && ::SetFileTime(file, nullptr, nullptr, &*universal) != 0;
}

std::optional<DWORD> attributesOf(const Path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return attributes;
}

// File indexes are unique only within a volume, hence the serial number test. False can also mean
// that a query failed.
bool sameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    return ::GetFileInformationByHandle(a, &first) && ::GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace atr::host::win32
