// An empty file system of the DOS 2 family, laid out as each DOS formats a disk: the VTOC code
// of the variant, every sector from the first after the boot sectors up to the variant's limit
// marked free in the engine's own map but for the VTOC and the root directory, and the counters
// taken from that map.
#include <vector>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "image/disk_image.h"

namespace atr {

using namespace dos2;

namespace {

// LiteDOS keeps its clusters in the VTOC sector: the smallest cluster whose map fits it. The
// code byte holds cluster sizes up to 64.
std::uint32_t liteDosClusterSize(const DiskImage& image) {
    constexpr std::uint32_t largestCluster = 64;
    std::uint32_t size = 1;
    while (size < largestCluster && mapOffset + image.sectorCount / size / 8 + 1 > image.sectorSize)
        size *= 2;
    return size;
}

// MyDOS: the smallest code whose VTOC holds the map of the whole disk; without the boot
// sector's mark, a code of 2 would not be taken for MyDOS.
std::uint32_t myDosVtocCode(const DiskImage& image) {
    const std::uint32_t mapBytes = mapOffset + image.sectorCount / 8 + 1;
    std::uint32_t code = image.sector(1)[0] == myDosBootMark ? 2 : 3;
    while (myDosVtocBytes(code) < mapBytes)
        ++code;
    return code;
}

std::uint8_t vtocCode(const DiskImage& image, Dos2Variant variant) {
    switch (variant) {
        case Dos2Variant::Dos1:
            return 1;
        case Dos2Variant::MyDos:
            return static_cast<std::uint8_t>(myDosVtocCode(image));
        case Dos2Variant::LiteDos:
            return static_cast<std::uint8_t>(liteDosCodeBase + liteDosClusterSize(image) - 1);
        default:
            return 2;
    }
}

}  // namespace

std::uint32_t Dos2Fs::formattedMyDosVtocSectors(const DiskImage& image) {
    return myDosVtocSectors(static_cast<std::uint8_t>(myDosVtocCode(image)), image.sectorSize);
}

void Dos2Fs::format(DiskImage& image, Dos2Variant variant, std::uint32_t bootSectors) {
    if (image.sectorCount < rootLastSector) {
        throw AtrError("too few sectors for a DOS 2 file system");
    }
    image.sector(vtocSector)[0] = vtocCode(image, variant);
    Dos2Fs fs(image, variant);
    fs.requireWritable();
    fs.markFreeAsFormatted(bootSectors);
    // The total is written from the count, so the counter cannot be checked against it yet.
    fs.storeFreeCounts(fs.countedFreeCounters());
    // LiteDOS counts every sector of the disk; the others the data sectors, all free.
    putLe16(fs.vtoc() + vtocTotal,
            variant == Dos2Variant::LiteDos ? image.sectorCount : fs.freeSectors());
}

// DOS 1 boots from one sector, the others from three. A LiteDOS cluster is free only when all
// its sectors are.
void Dos2Fs::markFreeAsFormatted(std::uint32_t bootSectors) {
    std::vector<bool> system(maxSector_ + 1, false);
    for (std::uint32_t k = 0; k < vtocSectors_; ++k)
        system[vtocSector - k] = true;
    for (std::uint32_t s : dirSectors(0))
        system[s] = true;
    // DOS 2.5 leaves sector 720 unused, as DOS 2 does.
    if (variant_ == Dos2Variant::Dos25 && maxSector_ >= dos2MappedSectors) {
        system[dos2MappedSectors] = true;
    }
    const std::uint32_t familyBootSectors = variant_ == Dos2Variant::Dos1 ? 1 : 3;
    const std::uint32_t firstData = (bootSectors != 0 ? bootSectors : familyBootSectors) + 1;
    const std::uint32_t limit = sectorLimit();
    for (std::uint32_t first = 0; first + clusterSize_ - 1 <= limit; first += clusterSize_) {
        bool free = first >= firstData;
        for (std::uint32_t s = first; s < first + clusterSize_; ++s)
            free = free && !system[s];
        if (free) markFree(first);
    }
}

}  // namespace atr
