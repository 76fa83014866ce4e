#pragma once
// A regular file's bytes, held privately: changes copy the page for this process alone and never
// reach the file. On POSIX hosts the file is mapped, so a page is read from the file only when
// first touched, and a command on a large image pays for the sectors it uses, not for the size of
// the file. Windows reads the file (mapped_file_win32.cpp says why).
#include <cstdint>
#include <span>

#include "platform/host_files.h"

namespace atr::host {

struct MappedFileRead;

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The whole file; empty for an empty file.
    std::span<std::uint8_t> bytes() const { return {start_, size_}; }

private:
    friend MappedFileRead mapRegularFile(const Path& path, std::uint64_t limit);
    MappedFile(std::uint8_t* start, std::size_t size) : start_(start), size_(size) {}
    void unmap();

    std::uint8_t* start_ = nullptr;
    std::size_t size_ = 0;
};

struct MappedFileRead {
    ReadStatus status = ReadStatus::CannotOpen;
    MappedFile file;  // the whole file when Ok
};

// readRegularFile's checks and answers, with the file mapped instead of read.
MappedFileRead mapRegularFile(const Path& path, std::uint64_t limit);

}  // namespace atr::host
