#pragma once
// Runs the built vorka binary as a user would, capturing both output streams.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace atr::test {

struct RunResult {
    std::string out;
    std::string err;
    int exitCode = -1;
};

// Runs vorka with the arguments in workDir, with standard input from /dev/null. A run that takes
// longer than `limit` (when given) is killed: its exit code is then 128 + SIGKILL.
RunResult runVorka(const std::vector<std::string>& arguments, const std::filesystem::path& workDir,
                   std::chrono::seconds limit = std::chrono::seconds::zero());

// Path of the source tree's tests/ directory and of the shared corpus (may be missing).
std::filesystem::path testsDirectory();
std::filesystem::path corpusDirectory();

}  // namespace atr::test
