#include "image/cas.h"

#include "fs/atr_error.h"
#include "image/disk_image.h"

namespace atr {

void loadCas(DiskImage&, std::span<const std::uint8_t>) {
    throw AtrError("CAS images cannot be read by this version");
}

}  // namespace atr
