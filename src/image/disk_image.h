#pragma once
// The whole disk in memory: an ATR header and the sector bytes, numbered from 1.
//
// Sector layout in `data`: 128- and 512-byte sectors are packed; 256-byte images keep sectors
// 1-3 as 128-byte sectors, either packed at 0/128/256 (the usual layout) or each at the start of
// a full 256-byte slot (`fullSizeBootSectors`).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "image/bytes.h"
#include "image/image_data.h"

namespace atr {

class ImageCheckpoint;

// Where the image came from. ATR and XFD images are saved back in their own format; the others
// are converted on loading and are read-only.
enum class ImageKind { Atr = 0, Atx = 1, Cas = 2, Xfd = 3, Dcm = 4, Pro = 5 };

// The flaws a recorded sector copy may carry, as the drive's controller reports them; the
// other bits of a status are kept as they are.
namespace sector_flaw {
inline constexpr std::uint8_t lostData = 0x04;
inline constexpr std::uint8_t crcError = 0x08;
inline constexpr std::uint8_t recordNotFound = 0x10;
inline constexpr std::uint8_t deletedData = 0x20;
inline constexpr std::uint8_t weakData = 0x40;  // bits that read differently each time
}  // namespace sector_flaw

// A sector that the plain sectors show otherwise than it was recorded: with flaws, more than
// once, or not at all (no copies).
struct OddSector {
    std::uint32_t sector = 0;
    std::vector<std::uint8_t> copies;  // the flaws of each recorded copy, in order; 0 = good
    int keptCopy = -1;                 // the copy the plain sector holds; -1: it holds zeros
};

// What an ATR cannot hold of a copy-protected disk (ATX, PRO): sectors recorded with an error
// status, sectors not recorded at all, and further copies of one sector (duplicates, phantoms).
struct DroppedProtection {
    std::uint32_t flawedSectors = 0;
    std::uint32_t missingSectors = 0;
    std::uint32_t extraCopies = 0;
    std::vector<OddSector> sectors;  // ascending

    bool any() const { return flawedSectors != 0 || missingSectors != 0 || extraCopies != 0; }
    // "2 sector(s) with read errors, 1 duplicate sector(s)": the kinds recorded.
    std::string text() const;
};

// A standard tape record ("data" chunk of 132 bytes), numbered from 1 in tape order, and the
// tape file it belongs to (its index in tapeFiles, or tapeFiles.size() when it ends none).
struct TapeRecord {
    std::uint32_t number = 0;
    std::size_t file = 0;
    std::uint8_t control = 0;
    bool markersOk = false;  // it begins with the speed bytes $55 $55
    bool checksumOk = false;
};

struct TurboBlock {
    std::uint8_t flag = 0;
    bool checksumOk = false;
    Bytes contents;
};

class DiskImage {
public:
    static constexpr std::size_t headerSize = 16;

    Bytes header;
    ImageData data;
    std::uint16_t sectorSize = 0;
    std::uint32_t sectorCount = 0;
    ImageKind sourceKind = ImageKind::Atr;
    std::vector<Bytes> tapeFiles;
    std::vector<TurboBlock> turboBlocks;
    std::vector<TapeRecord> tapeRecords;
    std::uint64_t tapeLength = 0;
    bool fullSizeBootSectors = false;
    DroppedProtection protection;
    // What the last load found odd about the file and how it was read; printed once.
    std::vector<std::string> loadWarnings;

    // Opens a regular image file, of at most the size an ATR header can describe. An ATR file is
    // mapped (see ImageData): what a command never touches is never read.
    void loadFile(const std::filesystem::path& path);
    // The format is found by the bytes first; `name` (its extension) decides only for bytes
    // without a signature of their own (XFD), or names the format whose error a damaged file gets.
    void loadBytes(std::span<const std::uint8_t> bytes, const std::filesystem::path& name = {});

    // Works out sectorSize, sectorCount and the layout from `header` and `data`; the ATX and CAS
    // loaders call it after building their synthetic ATR form.
    void applyGeometry();
    // A header for images that are not ATR files: the magic and the sector size, zeros else.
    void setSyntheticHeader(std::uint16_t size);
    // For the converting loaders: every sector in a slot of sectorSize bytes, in order. Gives a
    // synthetic ATR header and the usual layout (256-byte images keep the first 128 bytes of
    // sectors 1-3), then the geometry.
    void setSectorSlots(std::uint16_t sectorSize, const Bytes& slots);

    bool canSave() const { return sourceKind == ImageKind::Atr || sourceKind == ImageKind::Xfd; }
    // ATR, XFD and DCM hold the plain sectors of a disk.
    bool holdsPlainSectors() const { return canSave() || sourceKind == ImageKind::Dcm; }
    // ATX and PRO record a copy-protected disk; their sectors are a flattened reading of it.
    bool recordsProtectedDisk() const {
        return sourceKind == ImageKind::Atx || sourceKind == ImageKind::Pro;
    }

    std::size_t sectorOffset(std::uint32_t n) const;
    // Sector bytes to change: every change to the sectors goes through here, so that an open
    // ImageCheckpoint can keep the sector's bytes before the first change.
    std::span<std::uint8_t> sector(std::uint32_t n);
    std::span<const std::uint8_t> sector(std::uint32_t n) const;
    // 128 for sectors 1-3 of 256-byte images, else sectorSize; no range check.
    std::uint32_t sectorLength(std::uint32_t n) const {
        return (sectorSize == 256 && n <= 3) ? 128u : sectorSize;
    }

    // The image as an ATR file, with the size fields of the header taken from `data`.
    Bytes toBytes() const;
    // Writes the image back in its own format (ATR, or XFD without a header) through a
    // temporary file that replaces the target only when complete; a read-only image file is
    // not changed.
    void save(const std::filesystem::path& path) const;
    // Writes the sectors as an ATR file in the usual layout, whatever the image came from
    // (a cassette tape has no disk to write); the same safe save as save(), but the file must
    // be new: nothing at that name, not even a link, is replaced or followed.
    void saveAsAtr(const std::filesystem::path& path) const;
    std::string describe() const;
    // "SD" (128-byte sectors), "ED" (1040 of them), "DD" (256) or "QD" (512).
    const char* densityName() const;

private:
    friend class ImageCheckpoint;
    // The innermost open checkpoint; a copy of the image starts without one.
    struct CheckpointLink {
        ImageCheckpoint* open = nullptr;
        CheckpointLink() = default;
        CheckpointLink(const CheckpointLink&) {}
        CheckpointLink& operator=(const CheckpointLink&) { return *this; }
    };

    void resetSource();
    Bytes headerForData() const;

    CheckpointLink checkpoint_;
};

// Builds a new, zeroed ATR image of the given geometry (256-byte images use short boot sectors).
DiskImage makeBlankImage(std::uint16_t sectorSize, std::uint32_t sectorCount);

}  // namespace atr
