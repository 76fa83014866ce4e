// The factory's DOS 2 family test, and what the disk tells of its DOS: FreeDOS names itself in
// the boot area, MyDOS and WolfDOS name their autorun files in DOS.SYS.
#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "fs/engines.h"
#include "fs/factory.h"
#include "fs/names.h"

namespace atr {

namespace {

// DOS.SYS names its autorun pattern as "*.AR0" (MyDOS) or "*.WR0" (WolfDOS).
std::string autorunExtensionInDosSys(const Bytes& dosSys) {
    std::string extension;
    for (std::size_t p = 0; p + 4 < dosSys.size(); ++p) {
        if (dosSys[p] != '*') continue;
        std::size_t q = p + 1;
        if (dosSys[q] == '.') ++q;
        if (q + 2 >= dosSys.size() || dosSys[q + 1] != 'R' || dosSys[q + 2] != '0') continue;
        if (dosSys[q] == 'W') extension = "WR";
        if (dosSys[q] == 'A' && extension.empty()) extension = "AR";
    }
    return extension;
}

void learnDosIdentity(Dos2Fs& fs) {
    const Bytes area = bootArea(*fs.image);
    if (containsText(area, "????????AR0") && containsText(area, "FreeDOS")) {
        fs.autorunExtension = "AR";
        fs.isFreeDos = true;
        fs.isFreeDos2 = containsText(area, "FreeDOS 2");
        return;
    }
    bool hasDosSys = false;
    try {
        for (const DirEntry& entry : fs.listDirectory(false)) {
            if (entry.isDirectory || upperCase(entry.fileName) != "DOS.SYS") continue;
            hasDosSys = true;
            const std::string extension = autorunExtensionInDosSys(fs.readFile(entry));
            if (!extension.empty()) fs.autorunExtension = extension;
            break;
        }
    } catch (const AtrError&) {
        // A damaged DOS.SYS only means no autorun convention is known.
    }
    // A MyDOS volume that carries no DOS yet (a new disk from a template) takes the MyDOS
    // convention, so files can be given autorun names before the DOS files are copied on.
    if (!hasDosSys && fs.variant() == Dos2Variant::MyDos) fs.autorunExtension = "AR";
}

}  // namespace

std::unique_ptr<FileSystem> tryDos2Fs(DiskImage& image) {
    // A smaller disk cannot hold the VTOC and the root directory.
    if (image.sectorCount < dos2::rootLastSector) return nullptr;
    const auto variant = detectDos2Variant(image);
    if (!variant) return nullptr;
    auto fs = std::make_unique<Dos2Fs>(image, *variant);
    learnDosIdentity(*fs);
    return fs;
}

}  // namespace atr
