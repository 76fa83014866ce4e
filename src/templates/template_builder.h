#pragma once
// The steps of createFromTemplate between the template's bytes and the saved file, apart so that
// they can be run on any image.
#include <span>
#include <string>
#include <vector>

#include "image/disk_image.h"
#include "templates/template_catalogue.h"

namespace atr {

struct EmptiedTemplate {
    DiskImage image;
    std::vector<std::string> warnings;
};

// Loads the template image and, unless its keep list is "*", deletes every file not on the keep
// list, clears the free space and gives a SpartaDOS volume a fresh random number.
EmptiedTemplate emptyTemplateImage(const Template& row, std::span<const std::uint8_t> resource);

}  // namespace atr
