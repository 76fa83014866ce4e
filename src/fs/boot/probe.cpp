// The factory's tests that lead to BootFs: tapes and our NoDOS disks before any DOS is asked,
// and after every DOS has declined, a copy of a protected disk (ATX, PRO), so that its boot
// sectors and the whole image can still be extracted.
#include "fs/boot/boot_fs.h"
#include "fs/engines.h"
#include "fs/factory.h"

namespace atr {

std::unique_ptr<FileSystem> tryTapeOrNoDosFs(DiskImage& image) {
    if (image.sourceKind != ImageKind::Cas && !isNoDosDisk(image)) return nullptr;
    return std::make_unique<BootFs>(image);
}

std::unique_ptr<FileSystem> tryRawProtectedFs(DiskImage& image) {
    if (!image.recordsProtectedDisk()) return nullptr;
    return std::make_unique<BootFs>(image);
}

}  // namespace atr
