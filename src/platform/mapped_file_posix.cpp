#include "platform/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/posix_io.h"

namespace atr::host {

namespace {

void* readIntoNewPages(int descriptor, std::size_t size) {
    void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return start;
    if (posix::readAll(descriptor, {static_cast<std::uint8_t*>(start), size})) return start;
    ::munmap(start, size);
    return MAP_FAILED;
}

// Another program that shortens the file while it is mapped takes away the pages past its new
// end, and touching one raises SIGBUS. The run then stops with a message instead of a crash; the
// image itself is only ever replaced whole by the save, so it is never left half written.
extern "C" void stopOnLostPages(int) {
    static const char message[] =
        "Error: image file was shortened by another program while in use\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(1);
}

void stopOnLostPagesFromNowOn() {
    struct sigaction action = {};
    action.sa_handler = stopOnLostPages;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

void MappedFile::unmap() {
    if (start_ != nullptr) ::munmap(start_, size_);
    start_ = nullptr;
    size_ = 0;
}

MappedFileRead mapRegularFile(const Path& path, std::uint64_t limit) {
    const posix::OpenedFile opened = posix::openRegularFile(path, limit);
    if (opened.status != ReadStatus::Ok || opened.size == 0) return {opened.status, {}};
    const auto size = static_cast<std::size_t>(opened.size);
    // Written pages become this process's own copies (MAP_PRIVATE); the file is never changed.
    void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, opened.descriptor, 0);
    // A file system that cannot map files still lets them be read, into pages of our own.
    if (start == MAP_FAILED) {
        start = readIntoNewPages(opened.descriptor, size);
    } else {
        stopOnLostPagesFromNowOn();
    }
    ::close(opened.descriptor);
    if (start == MAP_FAILED) return {ReadStatus::Failed, {}};
    return {ReadStatus::Ok, MappedFile(static_cast<std::uint8_t*>(start), size)};
}

}  // namespace atr::host
