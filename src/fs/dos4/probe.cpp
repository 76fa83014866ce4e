/*
 * Detects the DOS 4 layout, builds the engine and runs learnDosIdentity on it; without a layout,
 * returns null.
 */
#include "fs/dos4/dos4_fs.h"
#include "fs/engines.h"
#include "fs/factory.h"

namespace atr {

std::unique_ptr<FileSystem> tryDos4Fs(DiskImage& image) {
    const std::optional<Dos4Layout> layout = detectDos4Layout(image);
    if (!layout) return nullptr;
    auto fs = std::make_unique<Dos4Fs>(image, *layout);
    learnDosIdentity(*fs);
    return fs;
}

}  // namespace atr
