#include "fs/boot/boot_fs.h"
#include "fs/engines.h"

namespace atr {

std::unique_ptr<FileSystem> makeBootFs(DiskImage& image) {
    return std::make_unique<BootFs>(image);
}

}  // namespace atr
