#pragma once
// One engine on a fuzzed image: its test, the listing, every file read, its consistency check,
// then each kind of change (the repair of -fix among them) on its own copy of the image. A change
// that fails must leave the image as it was; one that succeeds must leave a disk that the engine
// still recognises and lists, whose added file reads back, and that the consistency checker (when
// the engine has one) finds as consistent as before.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "image/disk_image.h"

namespace atr::fuzz {

struct EngineUnderTest {
    // The engine's own test; nothing when the disk is not one of its.
    std::unique_ptr<FileSystem> (*open)(DiskImage& image);
    // The problems the checker finds; nullptr for engines that only read.
    std::vector<std::string> (*check)(const DiskImage& image, const FileSystem& fs);
};

void fuzzEngine(std::span<const std::uint8_t> input, const EngineUnderTest& engine);

}  // namespace atr::fuzz
