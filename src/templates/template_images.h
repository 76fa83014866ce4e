#pragma once
// The disk of a template row: its geometry, our boot sectors for its DOS family and the empty
// file system, formatted by the engine of that file system. The disks carry no DOS files; the
// Free DOS rows carry our boot DOS in their first sectors, which the free map leaves out.
#include "image/disk_image.h"
#include "templates/template_catalogue.h"

namespace atr {

// The row's new disk; the NoDOS row fails with the message that says how NoDOS disks are made.
DiskImage templateImage(const Template& row);

// The sectors the row's boot code fills: our boot DOS's, else those its DOS family boots from.
std::uint32_t bootSectorsOf(const Template& row);

}  // namespace atr
