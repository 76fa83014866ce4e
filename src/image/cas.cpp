// CAS tapes: a sequence of chunks, each +0 type (four letters), +4 data length, +6 aux value,
// +8 data. "data" chunks carry standard 132-byte tape records, "pwmd" chunks Turbo 2000 blocks;
// every other chunk is skipped. The image gets a small synthetic disk body (the first file).
#include "image/cas.h"

#include <algorithm>
#include <cstring>

#include "fs/atr_error.h"
#include "image/disk_image.h"

namespace atr {

namespace {

constexpr std::size_t chunkHeaderSize = 8;
constexpr std::size_t standardRecordSize = 132;  // 55 55, control, 128 bytes, checksum
constexpr std::uint8_t speedByte = 0x55;
constexpr std::uint8_t endOfFile = 0xFE;
constexpr std::uint8_t partialRecord = 0xFA;
constexpr std::size_t recordBytes = 128;
constexpr std::size_t partialRecordMaximum = 127;
constexpr std::size_t minimumBody = 3 * 128;

struct TapeReader {
    std::vector<Bytes> files;
    std::vector<TurboBlock> blocks;
    std::vector<TapeRecord> records;
    Bytes current;
    bool pending = false;
};

// The sum of the record's bytes before the checksum, each carry added back in (the serial bus
// checksum).
std::uint8_t recordChecksum(std::span<const std::uint8_t> record) {
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < standardRecordSize; ++i) {
        sum += record[i];
        if (sum > 0xFF) sum -= 0xFF;
    }
    return static_cast<std::uint8_t>(sum);
}

// Every chunk of the standard record size is kept with what it says about itself, the ones
// without the speed bytes too (they are skipped as data).
void keepRecord(TapeReader& tape, std::span<const std::uint8_t> record) {
    TapeRecord kept;
    kept.number = static_cast<std::uint32_t>(tape.records.size() + 1);
    kept.file = tape.files.size();
    kept.control = record[2];
    kept.markersOk = record[0] == speedByte && record[1] == speedByte;
    kept.checksumOk = recordChecksum(record) == record[standardRecordSize - 1];
    tape.records.push_back(kept);
}

bool isChunk(const std::uint8_t* header, const char* type) {
    return std::memcmp(header, type, 4) == 0;
}

// Record: +0 55 55, +2 control byte, +3 the 128 record bytes, +131 checksum (kept, not used).
void takeStandardRecord(TapeReader& tape, std::span<const std::uint8_t> record) {
    const std::uint8_t control = record[2];
    if (control == endOfFile) {
        tape.files.push_back(std::move(tape.current));
        tape.current.clear();
        tape.pending = false;
        return;
    }
    std::size_t valid = recordBytes;
    if (control == partialRecord) valid = std::min<std::size_t>(record[130], partialRecordMaximum);
    tape.current.insert(tape.current.end(), record.begin() + 3, record.begin() + 3 + valid);
    tape.pending = true;
}

// Block: +0 flag byte, +1 contents, last byte the XOR checksum of flag and contents.
void takeTurboBlock(TapeReader& tape, std::span<const std::uint8_t> block) {
    TurboBlock turbo;
    turbo.flag = block[0];
    turbo.contents.assign(block.begin() + 1, block.end() - 1);
    std::uint8_t checksum = turbo.flag;
    for (std::uint8_t byte : turbo.contents)
        checksum ^= byte;
    turbo.checksumOk = checksum == block.back();
    tape.blocks.push_back(std::move(turbo));
}

TapeReader readChunks(std::span<const std::uint8_t> bytes) {
    TapeReader tape;
    // Every chunk advances by at least its 8-byte header; a chunk cut short ends the tape.
    for (std::size_t p = 0; bytes.size() - p >= chunkHeaderSize;) {
        const std::uint8_t* header = bytes.data() + p;
        const std::size_t length = le16(header + 4);
        if (length > bytes.size() - p - chunkHeaderSize) break;
        const auto chunk = bytes.subspan(p + chunkHeaderSize, length);
        if (isChunk(header, "data") && length == standardRecordSize) {
            keepRecord(tape, chunk);
            if (tape.records.back().markersOk) takeStandardRecord(tape, chunk);
        } else if (isChunk(header, "pwmd") && length >= 2) {
            takeTurboBlock(tape, chunk);
        }
        p += chunkHeaderSize + length;
    }
    if (tape.pending) tape.files.push_back(std::move(tape.current));
    return tape;
}

}  // namespace

void loadCas(DiskImage& image, std::span<const std::uint8_t> bytes) {
    TapeReader tape = readChunks(bytes);
    if (tape.files.empty() && tape.blocks.empty()) {
        throw AtrError("no data records in the CAS file");
    }
    image.setSyntheticHeader(128);
    image.tapeLength = bytes.size();
    Bytes body = tape.files.empty() ? tape.blocks.front().contents : tape.files.front();
    const std::size_t padded = std::max(minimumBody, (body.size() + 127) / 128 * 128);
    body.resize(padded, 0);
    image.data = std::move(body);
    image.tapeFiles = std::move(tape.files);
    image.turboBlocks = std::move(tape.blocks);
    image.tapeRecords = std::move(tape.records);
    image.applyGeometry();
    image.sourceKind = ImageKind::Cas;
}

}  // namespace atr
