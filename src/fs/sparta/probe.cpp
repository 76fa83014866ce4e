// The factory's SpartaDOS test: sector 1 carries 0x80 at +7 (0x40 with 512-byte sectors) and a
// known version at +32.
#include "fs/engines.h"
#include "fs/factory.h"
#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_layout.h"

namespace atr {

namespace {

using namespace sparta;

bool hasSpartaSignature(const DiskImage& image) {
    const auto boot = image.sector(1);
    if (boot[bootVolumeSignature] == signatureValue) return true;
    return image.sectorSize == 512 && boot[bootVolumeSignature] == signatureValue512 &&
           boot[bootSectorSizeCode] == sectorSizeCode512;
}

}  // namespace

std::unique_ptr<FileSystem> trySpartaFs(DiskImage& image) {
    const std::uint8_t version = image.sector(1)[bootVersion];
    if (!hasSpartaSignature(image)) return nullptr;
    if (version != version11 && version != version2x && version != versionX) return nullptr;
    auto fs = std::make_unique<SpartaFs>(image);
    learnDosIdentity(*fs);
    try {
        fs->openWarnings = fs->shortDirectoryWarnings();
    } catch (const AtrError&) {
        // An unreadable tree is reported by the command that reads it.
    }
    return fs;
}

}  // namespace atr
