// Loading image bytes into a DiskImage: the formats told by their signature (ATR, ATX, CAS, DCM,
// PRO), and the same bytes under each name that chooses a loader for bytes without one. Every
// sector of a loaded image can be read, and the image written out as an ATR file loads back with
// the same geometry and sectors.
#include "fuzz_target.h"
#include "image/disk_image.h"

namespace {

using atr::DiskImage;
using atr::fuzz::fuzzFailure;

void readEverySector(const DiskImage& image) {
    for (std::uint32_t n = 1; n <= image.sectorCount; ++n) {
        if (image.sector(n).size() != image.sectorLength(n)) fuzzFailure("sector length");
    }
}

void reloadAsAtr(const DiskImage& image) {
    DiskImage again;
    if (!atr::fuzz::runStep("reload", [&] { again.loadBytes(image.toBytes()); })) {
        fuzzFailure("the image written as an ATR file does not load");
    }
    if (again.sectorSize != image.sectorSize || again.sectorCount != image.sectorCount ||
        again.fullSizeBootSectors != image.fullSizeBootSectors || again.data != image.data) {
        fuzzFailure("the image written as an ATR file loads differently");
    }
}

void loadUnder(std::span<const std::uint8_t> bytes, const char* name) {
    DiskImage image;
    if (!atr::fuzz::runStep("load", [&] { image.loadBytes(bytes, name); })) return;
    if (image.sectorCount < 3) fuzzFailure("an image of fewer than 3 sectors loaded");
    image.describe();
    readEverySector(image);
    reloadAsAtr(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const char* name : {"disk", "disk.xfd", "disk.dcm", "disk.pro"})
        loadUnder({data, size}, name);
    return 0;
}
