#pragma once
// The check of a disk made by our NoDOS builder: what the loader and the menu rely on.
#include <vector>

#include "fs/consistency.h"
#include "image/disk_image.h"

namespace atr {

// The boot sectors' check byte ("check-byte"), streams that break off, run past the disk or
// overlap ("stream"), packed data that does not decode ("zx02"), and menu entries that point at
// no stream ("menu").
std::vector<Finding> noDosFindings(const DiskImage& image);

}  // namespace atr
