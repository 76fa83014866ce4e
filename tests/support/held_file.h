#pragma once
// A file kept open as another program keeps it while it runs.
#include <filesystem>

namespace atr::test {

// Open for reading; others may read the file too, but on Windows nobody may write, replace or
// delete it meanwhile (the share mode of most programs that read a file).
class HeldFile {
public:
    explicit HeldFile(const std::filesystem::path& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    void* handle_;
};

}  // namespace atr::test
