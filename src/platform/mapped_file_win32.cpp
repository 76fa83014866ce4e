// Windows keeps a file that has a view mapped from being replaced, and the safe save replaces the
// image file while the image is open. So the bytes are read instead, with the checks of
// readRegularFile, into pages that the system hands out zeroed on first touch, which costs no
// pass over them before the read. Changes stay in this process, as with a mapping.
#include "platform/mapped_file.h"

#include "platform/win32_io.h"

namespace atr::host {

namespace {

// The size of an open file, or why it is not read: devices ("NUL", "CON") and pipes are no
// files on a disk.
ReadStatus sizeOf(HANDLE file, std::uint64_t limit, std::uint64_t& length) {
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER size;
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        win32::isDirectoryItem(info.dwFileAttributes)) {
        return ReadStatus::NotRegular;
    }
    if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0) return ReadStatus::Failed;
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
    const auto attributes = win32::attributesOf(path);
    if (attributes && win32::isDirectoryItem(*attributes)) return {};
    const win32::Handle file(::CreateFileW(path.c_str(), GENERIC_READ, win32::shareForReading,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return {};
    std::uint64_t length = 0;
    MappedFileRead result{sizeOf(file.get(), limit, length), {}};
    if (result.status != ReadStatus::Ok || length == 0) return result;
    void* start = ::VirtualAlloc(nullptr, static_cast<SIZE_T>(length), MEM_RESERVE | MEM_COMMIT,
                                 PAGE_READWRITE);
    if (start == nullptr) return {ReadStatus::Failed, {}};
    result.file = MappedFile(static_cast<std::uint8_t*>(start), static_cast<std::size_t>(length));
    if (!win32::readAll(file.get(), result.file.bytes())) return {ReadStatus::Failed, {}};
    return result;
}

}  // namespace atr::host
