// Runs a fuzz target without libFuzzer: every file named, and every file in the directories
// named (recursively, in name order), is given to the target once. A missing directory holds
// nothing. The target aborts on a finding, so the exit code tells the outcome.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_target.h"

namespace {

std::vector<std::filesystem::path> inputsIn(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_regular_file(path)) files.push_back(path);
    if (std::filesystem::is_directory(path)) {
        for (const auto& item : std::filesystem::recursive_directory_iterator(path)) {
            if (item.is_regular_file()) files.push_back(item.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

void runInput(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                          std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        for (const std::filesystem::path& file : inputsIn(argv[i])) {
            runInput(file);
            ++count;
        }
    }
    std::printf("%zu inputs ran\n", count);
    return 0;
}
