// The factory's DOS 2 family test, with the autorun convention of a MyDOS volume without DOS.SYS.
#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "fs/engines.h"
#include "fs/factory.h"
#include "fs/names.h"

namespace atr {

namespace {

// A MyDOS volume that carries no DOS yet (a new disk from a template) takes the MyDOS
// convention, so files can be given autorun names before the DOS files are copied on; the
// boot sectors of our WolfDOS template name WolfDOS's pattern, and it takes that one.
void learnDos2Identity(Dos2Fs& fs) {
    const bool hasDosSys = learnDosIdentity(fs);
    if (!hasDosSys && !fs.isFreeDos && fs.variant() == Dos2Variant::MyDos) {
        const bool wolfDos = containsText(bootArea(*fs.image), "????????WR0");
        fs.autorunExtension = wolfDos ? "WR" : "AR";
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
