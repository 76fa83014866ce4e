#pragma once
// Where the DOS 2 family keeps its tables and what they hold: the VTOC in sector 360, the root
// directory in sectors 361-368 in 16-byte entries, and the DOS 2.5 second VTOC in sector 1024.
#include <cstdint>

#include "image/bytes.h"

namespace atr::dos2 {

constexpr std::uint32_t vtocSector = 360;
constexpr std::uint32_t rootFirstSector = 361;
constexpr std::uint32_t rootLastSector = 368;
constexpr std::uint32_t dos25SecondVtoc = 1024;
constexpr std::uint32_t entrySize = 16;

// VTOC: +0 DOS code, +1/+2 total data sectors, +3/+4 free sectors, +10 the free map, one bit per
// sector (0x80 >> s % 8 of byte s / 8 + 10), set when free.
constexpr std::uint32_t vtocTotal = 1;
constexpr std::uint32_t vtocFree = 3;
constexpr std::uint32_t mapOffset = 10;
// DOS 1 and 2 map sectors 0-719.
constexpr std::uint32_t dos2MappedSectors = 720;
// The data sectors DOS 2 counts at VTOC +1 on a 720-sector disk: 1-719 less the boot sectors,
// the VTOC and the directory. Tools that count sector 720 too (708) map it at VTOC +100.
constexpr std::uint32_t dos2Total = 707;
// The DOS 2.5 second VTOC: +0 the map of sectors 48-1023 (48-719 repeat the first map),
// +122/+123 free sectors among 720-1023.
constexpr std::uint32_t dos25MirrorFrom = 48;
constexpr std::uint32_t dos25UpperCountOffset = 122;
// LiteDOS VTOC code: this plus the cluster size - 1.
constexpr std::uint8_t liteDosCodeBase = 0x40;
// The boot sector mark of MyDOS, which lets its VTOC code be 2; without it the code is 3 or more.
constexpr std::uint8_t myDosBootMark = 'M';

// The bytes of a MyDOS VTOC of that code, which run on from sector 360 into 359, 358, ...:
// one 128-byte block up to code 2, code - 1 blocks above.
constexpr std::uint32_t myDosVtocBytes(std::uint32_t dosCode) {
    return dosCode <= 2 ? 128u : dosCode * 128u - 128u;
}

// A MyDOS directory: the 8 sectors from its entry's first sector, 8 entries each, placed from
// sector 4 on. Listings enter directories down to this many levels below the root.
constexpr std::uint32_t directorySectors = 8;
constexpr std::uint32_t directorySlots = 64;
constexpr std::uint32_t firstDirectorySector = 4;
constexpr int maxDirectoryDepth = 16;

// 16-bit links are for disks this large; a smaller disk holds every sector a file-number link
// can name.
constexpr std::uint32_t wideLinkVolumeFrom = 1024;

// Directory entry flags; a flag byte of 0 marks a never-used slot and ends the directory.
constexpr std::uint8_t flagDeleted = 0x80;
constexpr std::uint8_t flagInUse = 0x40;
constexpr std::uint8_t flagLocked = 0x20;
constexpr std::uint8_t flagMyDosDirectory = 0x10;
constexpr std::uint8_t flagWideLinks = 0x04;
constexpr std::uint8_t flagWrittenByDos2 = 0x02;
// Set while a file is open for writing; cleared when it is closed.
constexpr std::uint8_t flagOpenForWrite = 0x01;
// DOS 2.5 gives a file that uses sectors above 719 these flags instead of in-use and written by
// DOS 2, so that DOS 2.0 does not take it for one of its own.
constexpr std::uint8_t dos25HighFileFlags = 0x03;

// A live entry whose count and first sector can describe a file on a disk of that many sectors.
inline bool entryFitsDisk(const std::uint8_t* entry, std::uint32_t sectorCount) {
    const std::uint32_t count = le16(entry + 1);
    const std::uint32_t start = le16(entry + 3);
    return count <= sectorCount && start <= sectorCount && (count == 0 || start != 0);
}

// A live entry that DOS left open for writing: its count and chain were never completed.
constexpr bool isLeftOpen(std::uint8_t flags) {
    return (flags & (flagDeleted | flagInUse | flagOpenForWrite)) == (flagInUse | flagOpenForWrite);
}

}  // namespace atr::dos2
