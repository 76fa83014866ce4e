#include "image/disk_image.h"

#include <cstring>

#include "fs/atr_error.h"
#include "image/atx.h"
#include "image/cas.h"
#include "image/image_checkpoint.h"
#include "platform/file_replacement.h"
#include "platform/host_files.h"

namespace atr {

namespace {

// ATR header: +0 magic $96 $02, +2 size in 16-byte paragraphs (bits 0-15), +4 sector size,
// +6 paragraphs bits 16-23, +7..15 kept as loaded.
constexpr std::uint8_t atrMagic0 = 0x96;
constexpr std::uint8_t atrMagic1 = 0x02;
constexpr std::size_t bootSectorsBytes = 3 * 128;
// The largest file an ATR header can describe (2^24 - 1 paragraphs of 16 bytes). ATX and CAS
// files of real disks and tapes are far smaller, and every image must be savable as an ATR.
constexpr std::uint64_t largestImageFile = DiskImage::headerSize + 0xFFFFFFull * 16 + 1;

bool startsWith(std::span<const std::uint8_t> bytes, const char* text) {
    const std::size_t length = std::strlen(text);
    return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
}

// An ATR file by its magic; ATX and CAS files are told by their own first bytes before this.
bool isAtrFile(std::span<const std::uint8_t> bytes) {
    const bool atx = bytes.size() >= 48 && startsWith(bytes, "AT8X");
    const bool cas = bytes.size() >= 8 && startsWith(bytes, "FUJI");
    return !atx && !cas && bytes.size() >= DiskImage::headerSize && bytes[0] == atrMagic0 &&
           bytes[1] == atrMagic1;
}

}  // namespace

void DiskImage::loadFile(const std::filesystem::path& path) {
    host::FileRead read = host::readRegularFile(path, largestImageFile);
    switch (read.status) {
        case host::ReadStatus::Ok:
            break;
        case host::ReadStatus::NotRegular:
            throw AtrError("image file is not a regular file");
        case host::ReadStatus::TooLarge:
            throw AtrError("image file is too large");
        case host::ReadStatus::CannotOpen:
        case host::ReadStatus::Failed:
            throw AtrError("cannot open image file");
    }
    loadBytes(std::move(read.bytes));
}

void DiskImage::loadBytes(Bytes&& bytes) {
    if (!isAtrFile(bytes)) {
        loadBytes(std::span<const std::uint8_t>(bytes));
        return;
    }
    resetSource();
    // The file's buffer becomes the sector data, so a large image is held once.
    header.assign(bytes.begin(), bytes.begin() + headerSize);
    bytes.erase(bytes.begin(), bytes.begin() + headerSize);
    data = std::move(bytes);
    applyDeclaredSize();
}

void DiskImage::resetSource() {
    sourceKind = ImageKind::Atr;
    tapeFiles.clear();
    turboBlocks.clear();
    tapeLength = 0;
    fullSizeBootSectors = false;
}

void DiskImage::loadBytes(std::span<const std::uint8_t> bytes) {
    resetSource();
    if (bytes.size() >= 48 && startsWith(bytes, "AT8X")) {
        loadAtx(*this, bytes);
        sourceKind = ImageKind::Atx;
    } else if (bytes.size() >= 8 && startsWith(bytes, "FUJI")) {
        loadCas(*this, bytes);
        sourceKind = ImageKind::Cas;
    } else if (isAtrFile(bytes)) {
        header.assign(bytes.begin(), bytes.begin() + headerSize);
        data.assign(bytes.begin() + headerSize, bytes.end());
        applyDeclaredSize();
    } else {
        throw AtrError("not an ATR image");
    }
}

void DiskImage::applyDeclaredSize() {
    const std::size_t declared =
        (static_cast<std::size_t>(le16(&header[2])) + 65536u * header[6]) * 16u;
    if (declared != 0) data.resize(declared, 0);
    applyGeometry();
}

void DiskImage::applyGeometry() {
    sectorSize = le16(&header[4]);
    if (sectorSize != 128 && sectorSize != 256 && sectorSize != 512) {
        throw AtrError("unsupported sector size " + std::to_string(sectorSize));
    }
    const std::size_t length = data.size();
    fullSizeBootSectors = false;
    if (sectorSize != 256) {
        sectorCount = static_cast<std::uint32_t>(length / sectorSize);
        data.resize(static_cast<std::size_t>(sectorCount) * sectorSize);
    } else if (length % 256 != 0 || length < 768) {
        sectorCount = length >= bootSectorsBytes
                          ? static_cast<std::uint32_t>((length - bootSectorsBytes) / 256 + 3)
                          : static_cast<std::uint32_t>(length / 128);
        data.resize(sectorCount > 3 ? (sectorCount - 3) * std::size_t{256} + bootSectorsBytes
                                    : sectorCount * std::size_t{128});
    } else {
        fullSizeBootSectors = true;
        sectorCount = static_cast<std::uint32_t>(length / 256);
    }
    if (sectorCount < 3) throw AtrError("image too small");
}

std::size_t DiskImage::sectorOffset(std::uint32_t n) const {
    if (n < 1 || n > sectorCount) throw AtrError("sector " + std::to_string(n) + " out of range");
    if (sectorSize != 256 || fullSizeBootSectors) return std::size_t{n - 1} * sectorSize;
    if (n <= 3) return std::size_t{n - 1} * 128;
    return bootSectorsBytes + std::size_t{n - 4} * 256;
}

std::span<std::uint8_t> DiskImage::sector(std::uint32_t n) {
    const std::size_t offset = sectorOffset(n);
    if (checkpoint_.open) checkpoint_.open->record(n);
    return std::span<std::uint8_t>(data).subspan(offset, sectorLength(n));
}

std::span<const std::uint8_t> DiskImage::sector(std::uint32_t n) const {
    return std::span<const std::uint8_t>(data).subspan(sectorOffset(n), sectorLength(n));
}

Bytes DiskImage::headerForData() const {
    Bytes result = header;
    result.resize(headerSize, 0);
    const std::size_t paragraphs = data.size() / 16;
    result[2] = static_cast<std::uint8_t>(paragraphs & 0xFF);
    result[3] = static_cast<std::uint8_t>((paragraphs >> 8) & 0xFF);
    result[6] = static_cast<std::uint8_t>((paragraphs >> 16) & 0xFF);
    return result;
}

Bytes DiskImage::toBytes() const {
    Bytes result = headerForData();
    result.insert(result.end(), data.begin(), data.end());
    return result;
}

void DiskImage::save(const std::filesystem::path& path) const {
    if (sourceKind != ImageKind::Atr) throw AtrError("ATX and CAS images are read-only");
    host::FileReplacement file(path);
    if (host::isReadOnlyFile(file.target())) throw AtrError("image file is read-only");
    if (!file.open()) throw AtrError("cannot write image file");
    const bool written = file.write(headerForData()) && file.write(data);
    if (!file.close() || !written) throw AtrError("error writing image file");
    if (!file.commit()) throw AtrError("cannot replace image file");
}

std::string DiskImage::describe() const {
    if (sourceKind == ImageKind::Cas) {
        std::string text = "cassette tape, ";
        if (turboBlocks.empty()) return text + std::to_string(tapeFiles.size()) + " file(s)";
        if (!tapeFiles.empty()) text += std::to_string(tapeFiles.size()) + " file(s), ";
        return text + std::to_string(turboBlocks.size()) + " Turbo 2000 block(s)";
    }
    const char* density = "QD";
    if (sectorSize == 128) density = sectorCount == 1040 ? "ED" : "SD";
    if (sectorSize == 256) density = "DD";
    return std::to_string(sectorCount) + " sectors x " + std::to_string(sectorSize) + " bytes (" +
           density + ")";
}

DiskImage makeBlankImage(std::uint16_t sectorSize, std::uint32_t sectorCount) {
    DiskImage image;
    image.header.assign(DiskImage::headerSize, 0);
    image.header[0] = atrMagic0;
    image.header[1] = atrMagic1;
    putLe16(&image.header[4], sectorSize);
    std::size_t length = std::size_t{sectorCount} * sectorSize;
    if (sectorSize == 256) {
        length = sectorCount > 3 ? bootSectorsBytes + std::size_t{sectorCount - 3} * 256
                                 : std::size_t{sectorCount} * 128;
    }
    image.data.assign(length, 0);
    image.applyGeometry();
    return image;
}

}  // namespace atr
