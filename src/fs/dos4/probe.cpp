#include "fs/dos4/dos4_fs.h"
#include "fs/engines.h"

namespace atr {

std::unique_ptr<FileSystem> tryDos4Fs(DiskImage& image) {
    const std::optional<Dos4Layout> layout = detectDos4Layout(image);
    if (!layout) return nullptr;
    return std::make_unique<Dos4Fs>(image, *layout);
}

}  // namespace atr
