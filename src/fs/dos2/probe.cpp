#include "fs/dos2/dos2_fs.h"
#include "fs/engines.h"

namespace atr {

std::unique_ptr<FileSystem> tryDos2Fs(DiskImage& image) {
    const auto variant = detectDos2Variant(image);
    if (!variant) return nullptr;
    return std::make_unique<Dos2Fs>(image, *variant);
}

}  // namespace atr
