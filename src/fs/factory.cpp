#include "fs/factory.h"

#include <cstring>

namespace atr {

bool isNoDosDisk(const DiskImage& image) {
    if (image.sourceKind != ImageKind::Atr || image.sectorCount < 9) return false;
    const auto boot = image.sector(1);
    const std::uint32_t bootSectors = boot[1];
    if (boot[0] != 0 || bootSectors < 2 || bootSectors > 7) return false;
    const auto last = image.sector(bootSectors);
    return std::memcmp(last.data() + 123, "NoDOS", 5) == 0;
}

std::unique_ptr<FileSystem> openFileSystem(DiskImage&) {
    throw AtrError("unknown DOS format");
}

}  // namespace atr
