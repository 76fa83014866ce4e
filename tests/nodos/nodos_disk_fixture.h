#pragma once
// Builds NoDOS disks from XEX bytes in a temporary directory, for the NoDOS tests.
#include <string>

#include "image/disk_image.h"
#include "nodos/nodos_builder.h"
#include "support/temp_dir.h"

namespace atr::test {

struct BuiltDisk {
    NoDosReport report;
    DiskImage image;
};

BuiltDisk buildDisk(const Bytes& xex, const NoDosOptions& options = {});
// The build's error message, as errorOf gives it. No image file may be left behind.
std::string buildError(const Bytes& xex, const NoDosOptions& options = {});

}  // namespace atr::test
