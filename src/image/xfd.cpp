// XFD images: the sector bytes of a disk one after the other, with no header, so the file size
// is all there is to the geometry. The sizes of double-density disks (720 or 1440 sectors of 256
// bytes, with sectors 1-3 either packed as 128 bytes each or in full 256-byte slots) mean
// 256-byte sectors; every other size is a disk of 128-byte sectors (92160 bytes: 720, 133120:
// 1040). The image is saved back as XFD, in the layout it was read in.
#include "image/xfd.h"

#include <algorithm>

#include "fs/atr_error.h"
#include "image/disk_image.h"

namespace atr {

namespace {

// 3 x 128 + 717 x 256, 720 x 256, 3 x 128 + 1437 x 256, 1440 x 256.
constexpr std::size_t doubleDensitySizes[] = {183936, 184320, 368256, 368640};

std::uint16_t sectorSizeFor(std::size_t size) {
    const auto* end = std::end(doubleDensitySizes);
    if (std::find(std::begin(doubleDensitySizes), end, size) != end) return 256;
    if (size % 128 != 0) {
        throw AtrError("XFD image of " + std::to_string(size) +
                       " bytes: not a whole number of 128-byte sectors");
    }
    return 128;
}

}  // namespace

void loadXfd(DiskImage& image, std::span<const std::uint8_t> bytes) {
    const std::uint16_t sectorSize = sectorSizeFor(bytes.size());
    image.setSyntheticHeader(sectorSize);
    image.data.assign(bytes.begin(), bytes.end());
    image.applyGeometry();
}

}  // namespace atr
