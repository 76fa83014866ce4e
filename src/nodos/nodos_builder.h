#pragma once
// Builds disks that boot XEX programs without a DOS.
#include <filesystem>
#include <string>
#include <vector>

#include "nodos/nodos_options.h"

namespace atr {

struct NoDosReport {
    std::vector<std::string> lines;     // standard output, in order
    std::vector<std::string> warnings;  // printed as "Warning: " lines after the report
};

// Writes the new disk to imagePath; on failure nothing is written.
NoDosReport buildNoDosDisk(const std::vector<std::filesystem::path>& xexPaths,
                           const std::filesystem::path& menuPath,
                           const std::filesystem::path& imagePath, const NoDosOptions& options);

}  // namespace atr
