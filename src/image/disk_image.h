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

namespace atr {

class ImageCheckpoint;

enum class ImageKind { Atr = 0, Atx = 1, Cas = 2 };

struct TurboBlock {
    std::uint8_t flag = 0;
    bool checksumOk = false;
    Bytes contents;
};

class DiskImage {
public:
    static constexpr std::size_t headerSize = 16;

    Bytes header;
    Bytes data;
    std::uint16_t sectorSize = 0;
    std::uint32_t sectorCount = 0;
    ImageKind sourceKind = ImageKind::Atr;
    std::vector<Bytes> tapeFiles;
    std::vector<TurboBlock> turboBlocks;
    std::uint64_t tapeLength = 0;
    bool fullSizeBootSectors = false;

    // Reads a regular image file, of at most the size an ATR header can describe, in one pass.
    void loadFile(const std::filesystem::path& path);
    void loadBytes(std::span<const std::uint8_t> bytes);
    // The same, taking over the buffer of an ATR file for the sector data.
    void loadBytes(Bytes&& bytes);

    // Works out sectorSize, sectorCount and the layout from `header` and `data`; the ATX and CAS
    // loaders call it after building their synthetic ATR form.
    void applyGeometry();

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
    // Writes the ATR file through a temporary file that replaces the target only when complete;
    // a read-only image file is not changed.
    void save(const std::filesystem::path& path) const;
    std::string describe() const;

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
    // Pads or cuts `data` to the size the ATR header declares, then works out the geometry.
    void applyDeclaredSize();
    Bytes headerForData() const;

    CheckpointLink checkpoint_;
};

// Builds a new, zeroed ATR image of the given geometry (256-byte images use short boot sectors).
DiskImage makeBlankImage(std::uint16_t sectorSize, std::uint32_t sectorCount);

}  // namespace atr
