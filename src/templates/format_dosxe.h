#pragma once
// An empty DOS XE volume: 256-byte clusters (two sectors each on 128-byte disks), the volume
// fields in sector 1, the allocation header in cluster 4 and an empty root directory.
#include "image/disk_image.h"

namespace atr {

void formatDosXe(DiskImage& image);

}  // namespace atr
