/*
 * Assembles an ATX image by appending finished records to one byte buffer in the order of the
 * calls, and puts the file header in front only when the image is asked for. The adding methods
 * return the builder, so calls can be chained. Building leaves the buffer as it is, so more
 * records can follow.
 */
#include "support/atx_builder.h"

namespace atr::test {

namespace {

constexpr std::size_t fileHeaderSize = 48;
constexpr std::size_t trackHeaderSize = 32;
constexpr std::size_t chunkHeaderSize = 8;
constexpr std::size_t sectorHeaderSize = 8;

void putLe32(std::uint8_t* p, std::uint32_t value) {
    putLe16(p, value & 0xFFFF);
    putLe16(p + 2, value >> 16);
}

}  // namespace

// Track record: 32-byte header (+0 length, +4 type 0, +8 track, +10 sector count, +20 offset of
// the first chunk), the sector-list chunk, the sector data, an empty terminating chunk.
AtxBuilder& AtxBuilder::addTrack(std::uint8_t track, const std::vector<AtxSector>& sectors) {
    const std::size_t listSize = chunkHeaderSize + sectors.size() * sectorHeaderSize;
    Bytes record(trackHeaderSize + listSize, 0);
    record[8] = track;
    putLe16(&record[10], static_cast<std::uint32_t>(sectors.size()));
    putLe32(&record[20], trackHeaderSize);
    std::uint8_t* list = &record[trackHeaderSize];
    putLe32(list, static_cast<std::uint32_t>(listSize));
    list[4] = 1;
    list[5] = static_cast<std::uint8_t>(sectors.size());
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        // Looked up afresh for each sector, because the insert below may reallocate the vector and
        // leave an older pointer dangling.
        std::uint8_t* header = &record[trackHeaderSize + chunkHeaderSize + i * sectorHeaderSize];
        header[0] = sectors[i].number;
        header[1] = sectors[i].status;
        // The offset counts from the start of this record. With two 128-byte sectors the list
        // takes 8 + 16 = 24 bytes, so their data starts at 32 + 24 = 56 and at 184.
        putLe32(header + 4, static_cast<std::uint32_t>(record.size()));
        record.insert(record.end(), sectors[i].data.begin(), sectors[i].data.end());
    }
    record.resize(record.size() + chunkHeaderSize, 0);
    // The length is known only now; it includes the terminating chunk.
    putLe32(record.data(), static_cast<std::uint32_t>(record.size()));
    records_.insert(records_.end(), record.begin(), record.end());
    return *this;
}

AtxBuilder& AtxBuilder::addRecord(std::uint16_t type, const Bytes& body) {
    Bytes record(8, 0);
    putLe32(record.data(), static_cast<std::uint32_t>(8 + body.size()));
    putLe16(&record[4], type);
    record.insert(record.end(), body.begin(), body.end());
    records_.insert(records_.end(), record.begin(), record.end());
    return *this;
}

AtxBuilder& AtxBuilder::addRaw(const Bytes& bytes) {
    records_.insert(records_.end(), bytes.begin(), bytes.end());
    return *this;
}

// File header: +0 "AT8X", +4 version 1, +18 density, +28 offset of the first record.
Bytes AtxBuilder::build() const {
    Bytes file(fileHeaderSize, 0);
    file[0] = 'A';
    file[1] = 'T';
    file[2] = '8';
    file[3] = 'X';
    file[4] = 1;
    file[18] = density_;
    putLe32(&file[28], fileHeaderSize);
    // +32 holds the size of the whole file, raw bytes included.
    putLe32(&file[32], static_cast<std::uint32_t>(fileHeaderSize + records_.size()));
    file.insert(file.end(), records_.begin(), records_.end());
    return file;
}

}  // namespace atr::test
