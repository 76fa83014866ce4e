#pragma once
// SpartaDOS on-disk layout: boot-sector fields, sector maps and 23-byte directory entries.
//
// Sector 1 holds the boot fields below; a free-sector bitmap (set bit = free) follows in its own
// sectors. Every file and directory has a chain of sector maps (+0 next map, +2 previous map,
// +4.. data sector numbers, 0 = hole). A directory is stored like a file: a 23-byte header
// (entry 0) followed by one 23-byte entry per file or subdirectory.
#include <cstdint>

namespace atr::sparta {

// Boot sector (sector 1).
constexpr std::uint32_t bootVolumeSignature = 7;   // see signatureValue
constexpr std::uint32_t bootRootMap = 9;           // first map sector of the root directory
constexpr std::uint32_t bootTotalCount = 11;       // sectors in total, 16 bits
constexpr std::uint32_t bootFreeCount = 13;        // free sectors, 16 bits
constexpr std::uint32_t bootBitmapCount = 15;      // number of bitmap sectors
constexpr std::uint32_t bootFirstBitmap = 16;      // first bitmap sector
constexpr std::uint32_t bootDataSearch = 18;       // where the search for data sectors begins
constexpr std::uint32_t bootDirectorySearch = 20;  // and that for directory sectors
constexpr std::uint32_t bootVolumeName = 22;       // 8 bytes, padded with spaces
constexpr std::uint32_t bootTracks = 30;           // bit 7: double-sided
constexpr std::uint32_t bootSectorSizeCode = 31;   // 0x80: 128 bytes, 0: 256, 1: 512
constexpr std::uint32_t bootVersion = 32;          // file-system version
constexpr std::uint32_t bootVolumeRandom = 39;     // tells two volumes of one name apart
constexpr std::uint32_t bootDosFileMap = 40;       // first map sector of the DOS file to boot

// Bytes 6-8 jump into the boot code, which SpartaDOS places so that byte 7 is 0x80; the SpartaDOS
// X boot code for 512-byte sectors lies elsewhere and makes it 0x40.
constexpr std::uint8_t signatureValue = 0x80;
constexpr std::uint8_t signatureValue512 = 0x40;
constexpr std::uint8_t sectorSizeCode512 = 0x01;
constexpr std::uint8_t version11 = 0x11;  // SpartaDOS 1.1: read only
constexpr std::uint8_t version2x = 0x20;  // SpartaDOS 2.x/3.x, BW-DOS
constexpr std::uint8_t versionX = 0x21;   // SpartaDOS X

// Sector map: +0 next, +2 previous, +4 data sector numbers.
constexpr std::uint32_t mapNext = 0;
constexpr std::uint32_t mapPrevious = 2;
constexpr std::uint32_t mapFirstEntry = 4;

// Sectors 1-3 are the boot sectors; allocation starts above them.
constexpr std::uint32_t firstAllocatableSector = 4;
// Map entries are 16 bits wide, so no sector above this can belong to a file.
constexpr std::uint32_t highestMappableSector = 0xFFFF;

// Directory entry (entry 0 is the directory's header).
constexpr std::uint32_t entrySize = 23;
constexpr std::uint32_t entryStatus = 0;
constexpr std::uint32_t entryFirstMap = 1;     // header: the parent's first map sector
constexpr std::uint32_t entrySize24 = 3;       // header: the directory's length in bytes
constexpr std::uint32_t entryName = 6;         // 8 bytes
constexpr std::uint32_t entryExtension = 14;   // 3 bytes
constexpr std::uint32_t entryNameFields = 11;  // name and extension together
constexpr std::uint32_t entryDay = 17;
constexpr std::uint32_t entryMonth = 18;
constexpr std::uint32_t entryYear = 19;
constexpr std::uint32_t entryHour = 20;
constexpr std::uint32_t entryMinute = 21;
constexpr std::uint32_t entrySecond = 22;

// Status bits.
constexpr std::uint8_t statusLocked = 0x01;
constexpr std::uint8_t statusHidden = 0x02;
constexpr std::uint8_t statusArchived = 0x04;
constexpr std::uint8_t statusInUse = 0x08;
constexpr std::uint8_t statusDeleted = 0x10;
constexpr std::uint8_t statusDirectory = 0x20;

constexpr std::uint8_t statusNewFile = statusInUse;
constexpr std::uint8_t statusNewDirectory = statusInUse | statusDirectory;

// A directory longer than this is taken for damage.
constexpr std::uint32_t maxDirectoryLength = 65536;
// Directory levels below the root whose contents are still listed.
constexpr int maxDirectoryLevel = 16;

// The write operations act only on entries that are in use and not marked deleted.
inline bool isLiveStatus(std::uint8_t status) {
    return (status & (statusInUse | statusDeleted)) == statusInUse;
}
// Deleted means the deleted bit without the in-use bit; both together count as in use.
inline bool isDeletedStatus(std::uint8_t status) {
    return (status & (statusInUse | statusDeleted)) == statusDeleted;
}
inline bool isInUseStatus(std::uint8_t status) {
    return (status & statusInUse) != 0;
}

}  // namespace atr::sparta
