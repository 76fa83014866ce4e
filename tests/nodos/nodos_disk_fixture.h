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
// -x=pack, with or without the loading display.
NoDosOptions packedOptions(bool showLoading = true);
// The build's error message; "" when it succeeded. No image file may be left behind.
std::string buildError(const Bytes& xex, const NoDosOptions& options = {});

}  // namespace atr::test
