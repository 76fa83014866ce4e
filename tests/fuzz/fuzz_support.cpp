/*
 * Supplies the fuzz targets with their way to fail, the switch for judging writes, and host files
 * in a scratch directory that is made on first use and shared for the rest of the process.
 */
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "fuzz_target.h"

namespace atr::fuzz {

void fuzzFailure(const std::string& what) {
    std::fprintf(stderr, "fuzz failure: %s\n", what.c_str());
    std::abort();
}

bool writesJudged() {
    const char* value = std::getenv("VORKA_FUZZ_CHECKS");
    // Only the exact text 0 turns the judging off; an unset variable or another value leaves it
    // on.
    return value == nullptr || std::string(value) != "0";
}

const std::filesystem::path& scratchDirectory() {
    static const std::filesystem::path directory = [] {
        const std::filesystem::path memory = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
        // mkdtemp replaces the six X in place, so this must be a writable string, and the finished
        // name is read from it afterwards.
        std::string pattern = (base / "vorka-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) fuzzFailure("cannot make a scratch directory");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchDirectory(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return directory;
}

void writeScratchFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    if (!stream) fuzzFailure("cannot write " + path.string());
}

}  // namespace atr::fuzz
