#pragma once
// An empty SpartaDOS 2.x/3.x file system (the layout BW-DOS shares): the volume record in sector
// 1, the free bitmap from sector 4, the root directory "MAIN" behind it, and empty
// subdirectories of the root where a template names them.
#include <string>
#include <vector>

#include "image/disk_image.h"

namespace atr {

void formatSparta(DiskImage& image, const std::string& volumeName,
                  const std::vector<std::string>& rootDirectories);

}  // namespace atr
