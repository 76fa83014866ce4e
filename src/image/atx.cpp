#include "image/atx.h"

#include "fs/atr_error.h"
#include "image/disk_image.h"

namespace atr {

void loadAtx(DiskImage&, std::span<const std::uint8_t>) {
    throw AtrError("ATX images cannot be read by this version");
}

}  // namespace atr
