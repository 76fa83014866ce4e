// The factory's DOS 2 family test, with the MyDOS autorun convention for a volume without DOS.SYS.
#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "fs/engines.h"
#include "fs/factory.h"
#include "fs/names.h"

namespace atr {

namespace {

// A MyDOS volume that carries no DOS yet (a new disk from a template) takes the MyDOS
// convention, so files can be given autorun names before the DOS files are copied on.
void learnDos2Identity(Dos2Fs& fs) {
    const bool hasDosSys = learnDosIdentity(fs);
    if (!hasDosSys && !fs.isFreeDos && fs.variant() == Dos2Variant::MyDos) {
        fs.autorunExtension = "AR";
    }
}

}  // namespace

std::unique_ptr<FileSystem> tryDos2Fs(DiskImage& image) {
    // A smaller disk cannot hold the VTOC and the root directory.
    if (image.sectorCount < dos2::rootLastSector) return nullptr;
    const auto variant = detectDos2Variant(image);
    if (!variant) return nullptr;
    auto fs = std::make_unique<Dos2Fs>(image, *variant);
    learnDos2Identity(*fs);
    return fs;
}

}  // namespace atr
