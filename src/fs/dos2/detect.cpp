// The DOS 2 family test of the engine factory. Tests run in a fixed order and the first that
// accepts decides: LiteDOS, DOS 1, DOS 2.5, MyDOS, DOS 2, then a DOS 2 directory with a VTOC of
// unknown form.
#include <algorithm>

#include "fs/dos2/dos2_layout.h"
#include "fs/dos2/dos2_variant.h"

namespace atr {

using namespace dos2;

namespace {
constexpr std::uint32_t rootSlots = 64;
constexpr std::uint32_t minimumSectors = rootLastSector;
// Sectors 720-1023 of a DOS 2.5 disk: at most 304 can be free.
constexpr std::uint32_t dos25MaxUpperFree = 304;

// Every live root entry must have a count and a start sector inside the disk.
bool rootEntriesPlausible(const DiskImage& image) {
    const std::uint32_t n = image.sectorCount;
    for (std::uint32_t i = 0; i < rootSlots; ++i) {
        const std::uint8_t* entry =
            image.sector(rootFirstSector + i / 8).data() + (i % 8) * entrySize;
        const std::uint8_t flags = entry[0];
        if (flags == 0) break;
        if ((flags & flagDeleted) == 0 && !entryFitsDisk(entry, n)) return false;
    }
    return true;
}

// VTOC +0: 0x40 + cluster size - 1, with the cluster size a power of two; +1 the sector count.
bool isLiteDosVtoc(const std::uint8_t* vtoc, std::uint32_t sectorCount) {
    const std::uint32_t low = vtoc[0] & 0x3F;
    return (vtoc[0] & 0xC0) == liteDosCodeBase && (low & (low + 1)) == 0 &&
           le16(vtoc + vtocTotal) == sectorCount;
}

bool isMyDosCandidate(std::uint8_t bootFlag, std::uint8_t dosCode) {
    return (bootFlag == myDosBootMark && dosCode >= 2 && dosCode <= 64) ||
           (dosCode >= 3 && dosCode <= 64);
}

}  // namespace

std::uint32_t myDosVtocSectors(std::uint8_t dosCode, std::uint32_t sectorSize) {
    return std::max(1u, (myDosVtocBytes(dosCode) + sectorSize - 1) / sectorSize);
}

std::optional<Dos2Variant> detectDos2Variant(const DiskImage& image) {
    const std::uint32_t n = image.sectorCount;
    if (n < minimumSectors || !rootEntriesPlausible(image)) return std::nullopt;
    const std::uint8_t* boot = image.sector(1).data();
    const std::uint8_t* vtoc = image.sector(vtocSector).data();
    if (isLiteDosVtoc(vtoc, n)) return Dos2Variant::LiteDos;

    const std::uint32_t total = le16(vtoc + vtocTotal);
    const bool countsOk = total <= n && le16(vtoc + vtocFree) <= total;
    const std::uint8_t dosCode = vtoc[0];
    const bool singleDensity = image.sectorSize == 128;
    if (dosCode == 1 && boot[1] == 1 && singleDensity && n <= 720 && countsOk) {
        return Dos2Variant::Dos1;
    }
    if (dosCode == 2 && singleDensity && n >= dos25SecondVtoc && n <= 1040 && countsOk &&
        le16(image.sector(dos25SecondVtoc).data() + dos25UpperCountOffset) <= dos25MaxUpperFree) {
        return Dos2Variant::Dos25;
    }
    const bool myDos = isMyDosCandidate(boot[0], dosCode);
    if (myDos && countsOk) return Dos2Variant::MyDos;
    if (!myDos && (dosCode == 1 || dosCode == 2) && countsOk) return Dos2Variant::Dos2;

    const std::uint8_t firstFlags = image.sector(rootFirstSector)[0];
    if ((firstFlags & (flagDeleted | flagInUse)) == flagInUse) {
        return Dos2Variant::UnknownVtoc;
    }
    return std::nullopt;
}

}  // namespace atr
