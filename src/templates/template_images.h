#pragma once
// The disk of a template row: its geometry, our boot sectors for its DOS family and the empty
// file system, formatted by the engine of that file system. The disks carry no DOS files.
#include "image/disk_image.h"
#include "templates/template_catalogue.h"

namespace atr {

// The row's new disk; the NoDOS row fails with the message that says how NoDOS disks are made.
DiskImage templateImage(const Template& row);

}  // namespace atr
