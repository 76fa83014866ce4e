// The factory's SpartaDOS test: sector 1 carries 0x80 at +7 and a known version at +32.
#include "fs/engines.h"
#include "fs/factory.h"
#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_layout.h"

namespace atr {

std::unique_ptr<FileSystem> trySpartaFs(DiskImage& image) {
    using namespace sparta;
    const auto boot = image.sector(1);
    const std::uint8_t version = boot[bootVersion];
    if (boot[bootVolumeSignature] != signatureValue) return nullptr;
    if (version != version11 && version != version2x && version != versionX) return nullptr;
    auto fs = std::make_unique<SpartaFs>(image);
    learnDosIdentity(*fs);
    return fs;
}

}  // namespace atr
