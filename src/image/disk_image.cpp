#include "image/disk_image.h"

#include <cctype>
#include <cstring>

#include "fs/atr_error.h"
#include "image/atx.h"
#include "image/cas.h"
#include "image/dcm.h"
#include "image/image_checkpoint.h"
#include "image/pro.h"
#include "image/xfd.h"
#include "platform/file_replacement.h"
#include "platform/mapped_file.h"

namespace atr {

std::string DroppedProtection::text() const {
    std::vector<std::string> parts;
    if (flawedSectors != 0)
        parts.push_back(std::to_string(flawedSectors) + " sector(s) with read errors");
    if (missingSectors != 0) parts.push_back(std::to_string(missingSectors) + " missing sector(s)");
    if (extraCopies != 0) parts.push_back(std::to_string(extraCopies) + " duplicate sector(s)");
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i)
        joined += (i == 0 ? "" : ", ") + parts[i];
    return joined;
}

namespace {

// ATR header: +0 magic $96 $02, +2 size in 16-byte paragraphs (bits 0-15), +4 sector size,
// +6 paragraphs bits 16-23, +7..15 kept as loaded.
constexpr std::uint8_t atrMagic0 = 0x96;
constexpr std::uint8_t atrMagic1 = 0x02;
constexpr std::size_t bootSectorsBytes = 3 * 128;
// The largest file an ATR header can describe (2^24 - 1 paragraphs of 16 bytes). Files of the
// other formats are far smaller, and every image must be savable as an ATR.
constexpr std::uint64_t largestImageFile = DiskImage::headerSize + 0xFFFFFFull * 16 + 1;

bool startsWith(std::span<const std::uint8_t> bytes, const char* text) {
    const std::size_t length = std::strlen(text);
    return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
}

bool hasAtxSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 48 && startsWith(bytes, "AT8X");
}

bool hasCasSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 8 && startsWith(bytes, "FUJI");
}

bool hasAtrSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= DiskImage::headerSize && bytes[0] == atrMagic0 && bytes[1] == atrMagic1;
}

// A body longer than the header says is cut to the declared size. A shorter one is completed
// only when less than a sector is missing: more would be zero sectors that the file never held
// (a damaged size field may declare megabytes), and saving would write them all.
bool keepsDeclaredSize(DiskImage& image, std::size_t declared) {
    const std::size_t held = image.data.size();
    if (declared <= held || declared - held < le16(&image.header[4])) return true;
    image.loadWarnings.push_back("the ATR header declares " + std::to_string(declared) +
                                 " bytes, the file holds " + std::to_string(held) +
                                 "; only the sectors it holds are used");
    return false;
}

// Fits the sector data to the size the ATR header declares, then works out the geometry.
void applyDeclaredSize(DiskImage& image) {
    const std::size_t declared =
        (static_cast<std::size_t>(le16(&image.header[2])) + 65536u * image.header[6]) * 16u;
    if (declared != 0 && keepsDeclaredSize(image, declared)) image.data.resize(declared, 0);
    image.applyGeometry();
}

void loadAtr(DiskImage& image, std::span<const std::uint8_t> bytes) {
    image.header.assign(bytes.begin(), bytes.begin() + DiskImage::headerSize);
    image.data.assign(bytes.begin() + DiskImage::headerSize, bytes.end());
    applyDeclaredSize(image);
}

// The file name's extension in lower case, for the formats without a signature.
std::string lowerExtension(const std::filesystem::path& name) {
    std::string extension = host::displayText(name.extension());
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

using Loader = void (*)(DiskImage&, std::span<const std::uint8_t>);

// One way to recognise a format: by a signature in the bytes, or else by the file name.
struct ImageFormat {
    ImageKind kind;
    bool (*hasSignature)(std::span<const std::uint8_t>);
    const char* extension;
    Loader load;
};

// The probing order: the strong signatures, then the name .xfd (raw sectors have no signature
// and their boot sector may look like a DCM pass header), then the weak DCM signature; a .dcm
// or .pro file that shows no signature still goes to its loader, for that format's error.
constexpr ImageFormat formatsInOrder[] = {
    {ImageKind::Atx, hasAtxSignature, nullptr, loadAtx},
    {ImageKind::Cas, hasCasSignature, nullptr, loadCas},
    {ImageKind::Atr, hasAtrSignature, nullptr, loadAtr},
    {ImageKind::Pro, hasProSignature, nullptr, loadPro},
    {ImageKind::Xfd, nullptr, ".xfd", loadXfd},
    {ImageKind::Dcm, hasDcmSignature, nullptr, loadDcm},
    {ImageKind::Dcm, nullptr, ".dcm", loadDcm},
    {ImageKind::Pro, nullptr, ".pro", loadPro},
};

// A header whose size fields (bytes 2, 3 and 6) count `dataLength` bytes.
Bytes headerWithSize(const Bytes& header, std::size_t dataLength) {
    Bytes result = header;
    result.resize(DiskImage::headerSize, 0);
    const std::size_t paragraphs = dataLength / 16;
    result[2] = static_cast<std::uint8_t>(paragraphs & 0xFF);
    result[3] = static_cast<std::uint8_t>((paragraphs >> 8) & 0xFF);
    result[6] = static_cast<std::uint8_t>((paragraphs >> 16) & 0xFF);
    return result;
}

enum class SaveAs { Replacement, NewFile };

// The safe save: the whole file is written beside the target under a fresh name, which then
// takes the target's place in one step. A new file never takes the place of anything.
void writeImageFile(const std::filesystem::path& path, std::span<const std::uint8_t> header,
                    std::span<const std::uint8_t> data, SaveAs mode) {
    host::FileReplacement file(
        path, mode == SaveAs::NewFile ? host::Replaces::Nothing : host::Replaces::ExistingFile);
    if (mode == SaveAs::Replacement && host::isReadOnlyFile(file.target())) {
        throw AtrError("image file is read-only");
    }
    if (!file.open()) throw AtrError("cannot write image file");
    const bool written = file.write(header) && file.write(data);
    if (!file.close() || !written) throw AtrError("error writing image file");
    if (file.commit()) return;
    if (mode == SaveAs::NewFile) throw AtrError("file already exists: " + host::displayText(path));
    throw AtrError("cannot replace image file");
}

}  // namespace

void DiskImage::loadFile(const std::filesystem::path& path) {
    host::MappedFileRead read = host::mapRegularFile(path, largestImageFile);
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
    const std::span<const std::uint8_t> bytes = read.file.bytes();
    if (!hasAtrSignature(bytes)) return loadBytes(bytes, path);
    resetSource();
    header.assign(bytes.begin(), bytes.begin() + headerSize);
    data = ImageData(std::move(read.file), headerSize);
    applyDeclaredSize(*this);
}

void DiskImage::resetSource() {
    sourceKind = ImageKind::Atr;
    tapeFiles.clear();
    turboBlocks.clear();
    tapeRecords.clear();
    tapeLength = 0;
    fullSizeBootSectors = false;
    loadWarnings.clear();
    protection = DroppedProtection{};
}

void DiskImage::loadBytes(std::span<const std::uint8_t> bytes, const std::filesystem::path& name) {
    resetSource();
    const std::string extension = lowerExtension(name);
    for (const ImageFormat& format : formatsInOrder) {
        const bool matches = format.hasSignature != nullptr ? format.hasSignature(bytes)
                                                            : extension == format.extension;
        if (!matches) continue;
        format.load(*this, bytes);
        sourceKind = format.kind;
        return;
    }
    throw AtrError("not an ATR image");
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
    return headerWithSize(header, data.size());
}

Bytes DiskImage::toBytes() const {
    Bytes result = headerForData();
    result.insert(result.end(), data.begin(), data.end());
    return result;
}

void DiskImage::setSyntheticHeader(std::uint16_t size) {
    header.assign(headerSize, 0);
    header[0] = atrMagic0;
    header[1] = atrMagic1;
    putLe16(&header[4], size);
}

void DiskImage::setSectorSlots(std::uint16_t size, const Bytes& slots) {
    setSyntheticHeader(size);
    if (size != 256 || slots.size() < 3 * 256) {
        data = slots;
    } else {
        Bytes packed;
        packed.reserve(slots.size() - bootSectorsBytes);
        for (std::size_t n = 0; n < 3; ++n) {
            const auto start = slots.begin() + static_cast<std::ptrdiff_t>(n * 256);
            packed.insert(packed.end(), start, start + 128);
        }
        packed.insert(packed.end(), slots.begin() + 3 * 256, slots.end());
        data = std::move(packed);
    }
    applyGeometry();
}

void DiskImage::save(const std::filesystem::path& path) const {
    switch (sourceKind) {
        case ImageKind::Atr:
            return writeImageFile(path, headerForData(), data, SaveAs::Replacement);
        case ImageKind::Xfd:
            return writeImageFile(path, {}, data, SaveAs::Replacement);
        case ImageKind::Dcm:
            throw AtrError("DCM images are read-only");
        case ImageKind::Pro:
            throw AtrError("PRO images are read-only");
        default:
            throw AtrError("ATX and CAS images are read-only");
    }
}

void DiskImage::saveAsAtr(const std::filesystem::path& path) const {
    if (sourceKind == ImageKind::Cas) throw AtrError("a cassette tape holds no disk to write");
    // Sector by sector gives the usual layout, also from full-size boot sectors.
    Bytes sectors;
    sectors.reserve(data.size());
    for (std::uint32_t n = 1; n <= sectorCount; ++n) {
        const auto bytes = sector(n);
        sectors.insert(sectors.end(), bytes.begin(), bytes.end());
    }
    writeImageFile(path, headerWithSize(header, sectors.size()), sectors, SaveAs::NewFile);
}

std::string DiskImage::describe() const {
    if (sourceKind == ImageKind::Cas) {
        std::string text = "cassette tape, ";
        if (turboBlocks.empty()) return text + std::to_string(tapeFiles.size()) + " file(s)";
        if (!tapeFiles.empty()) text += std::to_string(tapeFiles.size()) + " file(s), ";
        return text + std::to_string(turboBlocks.size()) + " Turbo 2000 block(s)";
    }
    return std::to_string(sectorCount) + " sectors x " + std::to_string(sectorSize) + " bytes (" +
           densityName() + ")";
}

const char* DiskImage::densityName() const {
    if (sectorSize == 128) return sectorCount == 1040 ? "ED" : "SD";
    if (sectorSize == 256) return "DD";
    return "QD";
}

DiskImage makeBlankImage(std::uint16_t sectorSize, std::uint32_t sectorCount) {
    DiskImage image;
    image.setSectorSlots(sectorSize, Bytes(std::size_t{sectorCount} * sectorSize, 0));
    return image;
}

}  // namespace atr
