#pragma once
// Builds disks that boot XEX programs without a DOS.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "nodos/nodos_options.h"

namespace atr {

// One program of a NoDOS disk.
struct NoDosProgram {
    std::string name;   // the 8.3 name
    std::string title;  // its menu title
    std::size_t xexBytes = 0;
    int segmentCount = 0;
    int packedCount = 0;
    std::size_t bytesOnDisk = 0;  // size of its stream
    std::uint32_t firstSector = 0;
    std::uint32_t lastSector = 0;
    std::uint32_t runAddress = 0;
    bool hasRun = false;
};

// What the front end reports about a new disk.
struct NoDosReport {
    std::size_t xexBytes = 0;  // of the first program
    int segmentCount = 0;
    std::uint32_t sectorsAfterBoot = 0;
    std::uint32_t totalSectors = 0;
    std::uint32_t runAddress = 0;
    bool hasRun = false;
    std::uint32_t loaderPage = 0;
    std::uint32_t loaderEnd = 0;  // last address of the loader's area
    std::uint32_t bootSectors = 0;
    std::uint32_t lastUsedSector = 0;
    bool packed = false;
    bool highSpeed = false;
    bool spinnerShown = false;
    bool progressShown = false;
    std::uint32_t screenFirstSector = 0;  // 0: no loading picture
    std::uint32_t menuFirstSector = 0;
    std::uint32_t menuLastSector = 0;
    std::size_t menuStreamBytes = 0;
    std::vector<NoDosProgram> programs;
    bool hasIntro = false;
    NoDosProgram introProgram;
    std::vector<std::string> warnings;  // in the order they arose
};

// Writes the new disk to imagePath; on failure nothing is written.
NoDosReport buildNoDosDisk(const std::vector<std::filesystem::path>& xexPaths,
                           const std::filesystem::path& menuPath,
                           const std::filesystem::path& imagePath, const NoDosOptions& options);

}  // namespace atr
