#include "fs/dosxe/dosxe_fs.h"
#include "fs/engines.h"

namespace atr {

std::unique_ptr<FileSystem> tryDosXeFs(DiskImage& image) {
    if (!isDosXeDisk(image)) return nullptr;
    return std::make_unique<DosXeFs>(image);
}

}  // namespace atr
