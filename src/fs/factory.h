#pragma once
#include <memory>

#include "fs/file_system.h"
#include "image/disk_image.h"

namespace atr {

// The engine that serves the image; the tests run in a fixed order, strongest signature first.
std::unique_ptr<FileSystem> openFileSystem(DiskImage& image);

// A disk made by our NoDOS builder: boot sectors ending in "NoDOS".
bool isNoDosDisk(const DiskImage& image);

}  // namespace atr
