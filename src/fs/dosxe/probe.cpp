/*
 * Builds a DOS XE engine once the disk is recognised, then passes it to learnDosIdentity.
 */
#include "fs/dosxe/dosxe_fs.h"
#include "fs/engines.h"
#include "fs/factory.h"

namespace atr {

std::unique_ptr<FileSystem> tryDosXeFs(DiskImage& image) {
    if (!isDosXeDisk(image)) return nullptr;
    auto fs = std::make_unique<DosXeFs>(image);
    learnDosIdentity(*fs);
    return fs;
}

}  // namespace atr
