// DCM (DiskComm) archives: one or more passes, each a 4-byte pass header (+0 $FA, or $F9 for an
// archive split over several files; +1 bit 7 last pass, bits 5-6 density, bits 0-4 pass number;
// +2 first sector) and then sector blocks up to an end block ($45). A block's type byte names
// how the sector differs from the one before it; with bit 7 set the next block is the next
// sector, otherwise the next sector's number follows the block.
#include "image/dcm.h"

#include <algorithm>
#include <memory>
#include <string>

#include "fs/atr_error.h"
#include "image/bytes.h"
#include "image/disk_image.h"

namespace atr {

namespace {

constexpr std::uint8_t singleFileArchive = 0xFA;
constexpr std::uint8_t multiFileArchive = 0xF9;
constexpr std::uint8_t endOfPass = 0x45;
constexpr std::uint8_t nextSectorFollows = 0x80;
constexpr std::uint8_t lastPass = 0x80;

// Block types (bits 0-6 of the type byte).
constexpr std::uint8_t changeBegin = 0x41;   // bytes 0..n changed, stored from n down to 0
constexpr std::uint8_t dosSector = 0x42;     // bytes 123-127 stored, 0-122 all equal to 123
constexpr std::uint8_t runLengths = 0x43;    // literal and repeated stretches
constexpr std::uint8_t changeEnd = 0x44;     // bytes n..end changed
constexpr std::uint8_t sameAsBefore = 0x46;  // the previous sector again
constexpr std::uint8_t uncompressed = 0x47;  // the whole sector

struct DcmGeometry {
    std::uint16_t sectorSize;
    std::uint32_t sectorCount;
    std::uint32_t maximumSectors;  // single and double density disks may have up to 9999
};

// By bits 5-6 of the pass byte: single, double, enhanced.
constexpr DcmGeometry geometries[] = {{128, 720, 9999}, {256, 720, 9999}, {128, 1040, 1040}};
constexpr std::uint8_t unknownDensity = 3;

[[noreturn]] void damaged(const std::string& what) {
    throw AtrError("damaged DCM file: " + what);
}

// Reads the archive front to back; running out of bytes is damage.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ == bytes_.size(); }
    std::uint8_t byte() {
        if (atEnd()) damaged("it ends inside a pass");
        return bytes_[position_++];
    }
    std::uint32_t word() {
        const std::uint32_t low = byte();
        return low | (std::uint32_t{byte()} << 8);
    }
    // A position in a sector, where 0 stands for 256.
    std::uint32_t offset() {
        const std::uint32_t value = byte();
        return value == 0 ? 256 : value;
    }
    void copy(std::uint8_t* target, std::size_t count) {
        if (bytes_.size() - position_ < count) damaged("it ends inside a pass");
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), count, target);
        position_ += count;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// The disk being unpacked: the sectors so far and the bytes of the last sector, which each
// block changes into the next one.
class Unpacker {
public:
    explicit Unpacker(const DcmGeometry& geometry)
        : geometry_(geometry),
          sector_(geometry.sectorSize, 0),
          slots_(std::size_t{geometry.sectorCount} * geometry.sectorSize, 0) {}

    const DcmGeometry& geometry() const { return geometry_; }
    const Bytes& slots() const { return slots_; }

    void decodeBlock(Reader& reader, std::uint8_t type, std::uint32_t sector);
    void store(std::uint32_t sector);

private:
    [[noreturn]] void badOffset(std::uint32_t sector) const {
        damaged("bad offset in sector " + std::to_string(sector));
    }
    void decodeRunLengths(Reader& reader, std::uint32_t sector);

    const DcmGeometry& geometry_;
    Bytes sector_;
    Bytes slots_;
};

void Unpacker::decodeBlock(Reader& reader, std::uint8_t type, std::uint32_t sector) {
    const std::uint32_t size = geometry_.sectorSize;
    switch (type & 0x7F) {
        case changeBegin: {
            const std::uint32_t last = reader.byte();
            if (last >= size) badOffset(sector);
            for (std::uint32_t i = last + 1; i-- > 0;)
                sector_[i] = reader.byte();
            break;
        }
        case dosSector:
            reader.copy(&sector_[123], 5);
            std::fill_n(sector_.begin(), 123, sector_[123]);
            break;
        case runLengths:
            decodeRunLengths(reader, sector);
            break;
        case changeEnd: {
            const std::uint32_t first = reader.offset();
            if (first > size) badOffset(sector);
            reader.copy(&sector_[first], size - first);
            break;
        }
        case sameAsBefore:
            break;
        case uncompressed:
            reader.copy(sector_.data(), size);
            break;
        default:
            damaged("unknown block type " + hexText(type, 2));
    }
}

// Stretches in turn: literal bytes up to an end offset (the first one a plain byte, 0 meaning
// 0), then a byte repeated up to an end offset, until the sector is full.
void Unpacker::decodeRunLengths(Reader& reader, std::uint32_t sector) {
    const std::uint32_t size = geometry_.sectorSize;
    std::uint32_t position = 0;
    // Every stretch reads at least one byte, so the reader's end bounds the loop.
    for (bool first = true; position < size; first = false) {
        const std::uint32_t literalEnd = first ? reader.byte() : reader.offset();
        if (literalEnd < position || literalEnd > size) badOffset(sector);
        reader.copy(&sector_[position], literalEnd - position);
        position = literalEnd;
        if (position == size) break;
        const std::uint32_t repeatEnd = reader.offset();
        const std::uint8_t value = reader.byte();
        if (repeatEnd < position || repeatEnd > size) badOffset(sector);
        std::fill(sector_.begin() + position, sector_.begin() + repeatEnd, value);
        position = repeatEnd;
    }
}

void Unpacker::store(std::uint32_t sector) {
    if (sector < 1 || sector > geometry_.maximumSectors) {
        damaged("sector " + std::to_string(sector) + " is outside the disk");
    }
    const std::size_t end = std::size_t{sector} * geometry_.sectorSize;
    if (slots_.size() < end) slots_.resize(end, 0);
    std::copy(sector_.begin(), sector_.end(),
              slots_.begin() + static_cast<std::ptrdiff_t>(end - sector_.size()));
}

const DcmGeometry& densityOf(std::uint8_t passByte) {
    const std::uint8_t density = (passByte >> 5) & 3;
    if (density == unknownDensity) throw AtrError("unsupported DCM density");
    return geometries[density];
}

// The blocks of one pass, up to its end block.
void unpackPass(Reader& reader, Unpacker& unpacker, std::uint32_t sector) {
    // Each block takes at least its type byte, so the reader's end bounds the loop.
    for (;;) {
        const std::uint8_t type = reader.byte();
        if (type == endOfPass) return;
        unpacker.decodeBlock(reader, type, sector);
        unpacker.store(sector);
        sector = (type & nextSectorFollows) != 0 ? sector + 1 : reader.word();
    }
}

}  // namespace

bool hasDcmSignature(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || (bytes[0] != singleFileArchive && bytes[0] != multiFileArchive)) {
        return false;
    }
    return ((bytes[1] >> 5) & 3) != unknownDensity && (bytes[1] & 0x1F) == 1;
}

void loadDcm(DiskImage& image, std::span<const std::uint8_t> bytes) {
    Reader reader(bytes);
    std::unique_ptr<Unpacker> unpacker;
    // Each pass takes at least its 4-byte header, so the reader's end bounds the loop.
    for (bool last = false; !last;) {
        if (unpacker && reader.atEnd()) {
            throw AtrError("the DCM archive goes on in another file: join its parts into one");
        }
        const std::uint8_t archive = reader.byte();
        if (archive != singleFileArchive && archive != multiFileArchive) {
            damaged("a pass does not begin with a pass header");
        }
        const std::uint8_t pass = reader.byte();
        const DcmGeometry& geometry = densityOf(pass);
        if (!unpacker) unpacker = std::make_unique<Unpacker>(geometry);
        if (&unpacker->geometry() != &geometry) damaged("the density changes between passes");
        last = (pass & lastPass) != 0;
        unpackPass(reader, *unpacker, reader.word());
    }
    image.setSectorSlots(unpacker->geometry().sectorSize, unpacker->slots());
    image.sourceKind = ImageKind::Dcm;
}

}  // namespace atr
