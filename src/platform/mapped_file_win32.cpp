// Windows keeps a file that has a view mapped from being replaced, and the safe save replaces the
// image file while the image is open. So the bytes are read instead, into pages that the system
// hands out zeroed on first touch, which costs no pass over them before the read. Changes stay in
// this process, as with a mapping.
#include "platform/mapped_file.h"

#include <windows.h>

#include <algorithm>

namespace atr::host {

namespace {

// ReadFile counts in DWORDs: large files are read in parts.
constexpr std::uint64_t readPart = 1u << 30;

bool readAll(HANDLE file, std::uint8_t* start, std::uint64_t size) {
    for (std::uint64_t done = 0; done < size;) {
        const auto wanted = static_cast<DWORD>(std::min(size - done, readPart));
        DWORD got = 0;
        if (!::ReadFile(file, start + done, wanted, &got, nullptr) || got == 0) return false;
        done += got;
    }
    return true;
}

// The size of an open file, or why it is not read.
ReadStatus sizeOf(HANDLE file, std::uint64_t limit, std::uint64_t& length) {
    LARGE_INTEGER size;
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size)) {
        return ReadStatus::NotRegular;
    }
    length = static_cast<std::uint64_t>(size.QuadPart);
    return length >= limit ? ReadStatus::TooLarge : ReadStatus::Ok;
}

}  // namespace

void MappedFile::unmap() {
    if (start_ != nullptr) ::VirtualFree(start_, 0, MEM_RELEASE);
    start_ = nullptr;
    size_ = 0;
}

MappedFileRead mapRegularFile(const Path& path, std::uint64_t limit) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::uint64_t length = 0;
    MappedFileRead result{sizeOf(file, limit, length), {}};
    if (result.status == ReadStatus::Ok && length != 0) {
        void* start = ::VirtualAlloc(nullptr, static_cast<SIZE_T>(length), MEM_RESERVE | MEM_COMMIT,
                                     PAGE_READWRITE);
        if (start == nullptr) {
            result.status = ReadStatus::Failed;
        } else {
            result.file =
                MappedFile(static_cast<std::uint8_t*>(start), static_cast<std::size_t>(length));
            if (!readAll(file, result.file.bytes().data(), length))
                result = {ReadStatus::Failed, {}};
        }
    }
    ::CloseHandle(file);
    return result;
}

}  // namespace atr::host
