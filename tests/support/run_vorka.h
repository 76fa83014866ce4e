#pragma once
// Runs the built vorka binary as a user would, capturing both output streams.
#include <filesystem>
#include <string>
#include <vector>

namespace atr::test {

struct RunResult {
    std::string out;
    std::string err;
    int exitCode = -1;
};

// Runs vorka with the arguments in workDir, with standard input from /dev/null.
RunResult runVorka(const std::vector<std::string>& arguments, const std::filesystem::path& workDir);

// Path of the source tree's tests/ directory and of the shared corpus (may be missing).
std::filesystem::path testsDirectory();
std::filesystem::path corpusDirectory();

}  // namespace atr::test
