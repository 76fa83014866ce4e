// The VTOC (sector 360): +0 VTOC code, +1/+2 data sectors in total, +3/+4 free sectors,
// +10 the free map, one bit per sector (0x80 >> s % 8 of byte s / 8 + 10), set when free.
#include "templates/format_dos2.h"

#include <algorithm>

namespace atr {

namespace {

constexpr std::uint32_t vtocSector = 360;
constexpr std::uint32_t firstDirectorySector = 361;
constexpr std::uint32_t lastDirectorySector = 368;
constexpr std::size_t mapOffset = 10;
// DOS 1 and 2 map sectors 0-719, so the last sector of a 720-sector disk stays unused.
constexpr std::uint32_t dos2LastMapped = 719;
// The second VTOC of DOS 2.5: +0.. the map of sectors 48-1023, +122/+123 free among 720-1023.
constexpr std::uint32_t secondVtocSector = 1024;
constexpr std::uint32_t secondVtocFirstMapped = 48;
constexpr std::uint32_t dos25LastMapped = 1023;
constexpr std::size_t secondVtocFreeOffset = 122;
// MyDOS VTOC codes: 2 for one 128-byte VTOC; n > 2 for n - 1 blocks of 128 bytes.
constexpr std::uint32_t vtocBlock = 128;
constexpr std::uint8_t liteDosCode = 0x40;  // + cluster size - 1

std::uint8_t mask(std::uint32_t n) {
    return static_cast<std::uint8_t>(0x80 >> (n % 8));
}

void writeCounters(DiskImage& image, std::uint8_t code, std::uint32_t total, std::uint32_t free) {
    const auto vtoc = image.sector(vtocSector);
    vtoc[0] = code;
    putLe16(vtoc.data() + 1, total);
    putLe16(vtoc.data() + 3, free);
}

bool isDirectorySector(std::uint32_t s) {
    return s >= firstDirectorySector && s <= lastDirectorySector;
}

// DOS 1, 2 and 2.5: the sectors after the boot sectors, but for the VTOC and directory.
std::uint32_t markDos2Map(DiskImage& image, std::uint32_t bootSectors) {
    const auto vtoc = image.sector(vtocSector);
    std::uint32_t free = 0;
    const std::uint32_t last = std::min(image.sectorCount, dos2LastMapped);
    for (std::uint32_t s = bootSectors + 1; s <= last; ++s) {
        if (s == vtocSector || isDirectorySector(s)) continue;
        vtoc[s / 8 + mapOffset] |= mask(s);
        ++free;
    }
    return free;
}

// DOS 2.5 leaves sector 720 unused too, as DOS 2 does.
void formatDos25(DiskImage& image) {
    const std::uint32_t low = markDos2Map(image, 3);
    const auto second = image.sector(secondVtocSector);
    for (std::uint32_t s = secondVtocFirstMapped; s <= dos2LastMapped; ++s) {
        if (image.sector(vtocSector)[s / 8 + mapOffset] & mask(s)) {
            second[(s - secondVtocFirstMapped) / 8] |= mask(s);
        }
    }
    std::uint32_t high = 0;
    for (std::uint32_t s = dos2LastMapped + 2; s <= dos25LastMapped; ++s) {
        second[(s - secondVtocFirstMapped) / 8] |= mask(s);
        ++high;
    }
    putLe16(second.data() + secondVtocFreeOffset, high);
    writeCounters(image, 2, low + high, low);
}

std::uint32_t myDosVtocCode(const DiskImage& image, bool myDosMarkedBoot) {
    const std::uint32_t mapBytes = mapOffset + image.sectorCount / 8 + 1;
    const std::uint32_t code = (mapBytes + vtocBlock - 1) / vtocBlock + 1;
    return std::max(code, myDosMarkedBoot ? 2u : 3u);
}

std::uint32_t myDosVtocSectors(const DiskImage& image, std::uint32_t code) {
    const std::uint32_t bytes = code <= 2 ? vtocBlock : code * vtocBlock - vtocBlock;
    return std::max(1u, (bytes + image.sectorSize - 1) / image.sectorSize);
}

// The map runs from sector 360 on down into 359, 358, ...
void formatMyDos(DiskImage& image, bool myDosMarkedBoot) {
    const std::uint32_t code = myDosVtocCode(image, myDosMarkedBoot);
    const std::uint32_t vtocSectors = myDosVtocSectors(image, code);
    const std::uint32_t firstVtoc = vtocSector + 1 - vtocSectors;
    std::uint32_t free = 0;
    for (std::uint32_t s = 4; s <= image.sectorCount; ++s) {
        if ((s >= firstVtoc && s <= vtocSector) || isDirectorySector(s)) continue;
        const std::uint32_t byte = s / 8 + mapOffset;
        image.sector(vtocSector - byte / image.sectorSize)[byte % image.sectorSize] |= mask(s);
        ++free;
    }
    writeCounters(image, static_cast<std::uint8_t>(code), free, free);
}

// LiteDOS: one bit per cluster; its directory is sector 361 on, then the lower part of the pair
// of clusters that holds sector 360.
void formatLiteDos(DiskImage& image, std::uint32_t clusterSize) {
    const std::uint32_t pair = 2 * clusterSize;
    const std::uint32_t pairStart = pair * (vtocSector / pair);
    const auto isReserved = [&](std::uint32_t s) {
        return s <= 3 || (s >= pairStart && s < pairStart + pair) || s == vtocSector;
    };
    const auto vtoc = image.sector(vtocSector);
    std::uint32_t freeClusters = 0;
    for (std::uint32_t c = 0; c <= image.sectorCount / clusterSize; ++c) {
        const std::uint32_t first = c * clusterSize;
        if (first + clusterSize - 1 > image.sectorCount) continue;
        bool used = false;
        for (std::uint32_t s = first; s < first + clusterSize; ++s)
            used = used || isReserved(s);
        if (used || c / 8 + mapOffset >= vtoc.size()) continue;
        vtoc[c / 8 + mapOffset] |= mask(c);
        ++freeClusters;
    }
    writeCounters(image, static_cast<std::uint8_t>(liteDosCode + clusterSize - 1),
                  image.sectorCount, freeClusters * clusterSize);
}

}  // namespace

void formatDos2Family(DiskImage& image, Dos2Layout layout, std::uint32_t clusterSize,
                      bool myDosMarkedBoot) {
    switch (layout) {
        case Dos2Layout::Dos1: {
            const std::uint32_t free = markDos2Map(image, 1);
            writeCounters(image, 1, free, free);
            return;
        }
        case Dos2Layout::Dos2: {
            const std::uint32_t free = markDos2Map(image, 3);
            writeCounters(image, 2, free, free);
            return;
        }
        case Dos2Layout::Dos25:
            formatDos25(image);
            return;
        case Dos2Layout::MyDos:
            formatMyDos(image, myDosMarkedBoot);
            return;
        case Dos2Layout::LiteDos:
            formatLiteDos(image, clusterSize);
            return;
    }
}

}  // namespace atr
