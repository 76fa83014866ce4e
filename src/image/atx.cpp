// ATX (AT8X) images: a 48-byte file header, then track records, each with a sector-list chunk
// whose 8-byte sector headers point at the sector data inside the record. Flattened here into
// an ordinary sector array; timing is dropped, and the sectors the array cannot show as they were
// recorded (flawed, repeated, missing) are kept aside for the check.
#include "image/atx.h"

#include "fs/atr_error.h"
#include "image/disk_image.h"
#include "image/sector_copies.h"

namespace atr {

namespace {

struct AtxGeometry {
    std::uint32_t sectorsPerTrack;
    std::uint32_t sectorCount;
    std::uint16_t sectorSize;
};

// By the density byte of the file header: single, enhanced (medium), double.
constexpr AtxGeometry geometries[] = {{18, 720, 128}, {26, 1040, 128}, {18, 720, 256}};

constexpr std::size_t trackHeaderMinimum = 12;
constexpr std::uint32_t shortestTrackRecord = 23;  // a track record needs its 24-byte header
constexpr std::uint8_t sectorListChunk = 1;
constexpr std::size_t sectorHeaderSize = 8;

bool fits(std::span<const std::uint8_t> file, std::uint64_t offset, std::uint64_t length) {
    return offset <= file.size() && length <= file.size() - offset;
}

// One sector header: +0 sector number in the track, +1 status (the controller's bits, 0 good),
// +4 data offset from the start of the track record.
void takeSector(SectorCopies& sectors, const AtxGeometry& geometry,
                std::span<const std::uint8_t> file, std::size_t record, std::uint32_t track,
                const std::uint8_t* header) {
    const std::uint32_t number = header[0];
    if (number < 1 || number > geometry.sectorsPerTrack) return;
    const std::uint64_t dataOffset = std::uint64_t{record} + le32(header + 4);
    std::span<const std::uint8_t> data;
    if (fits(file, dataOffset, geometry.sectorSize)) {
        data = file.subspan(static_cast<std::size_t>(dataOffset), geometry.sectorSize);
    }
    sectors.offer(track * geometry.sectorsPerTrack + number, header[1], data);
}

// Track record: +0 length, +4 type (0 = track), +8 track number, +10 sector headers,
// +20 offset of the first chunk from the record start. Chunk: +4 type, +8 sector headers.
void takeTrack(SectorCopies& sectors, const AtxGeometry& geometry,
               std::span<const std::uint8_t> file, std::size_t record) {
    const std::uint8_t* p = file.data() + record;
    const std::uint32_t track = p[8];
    const std::uint32_t headerCount = le16(p + 10);
    const std::uint64_t chunk = std::uint64_t{record} + le32(p + 20);
    if (!fits(file, chunk, 8) || file[chunk + 4] != sectorListChunk || headerCount < 1) return;
    if (!fits(file, chunk + 8, std::uint64_t{headerCount} * sectorHeaderSize)) return;
    for (std::uint32_t i = 0; i < headerCount; ++i) {
        takeSector(sectors, geometry, file, record, track,
                   file.data() + chunk + 8 + i * sectorHeaderSize);
    }
}

}  // namespace

// File header: +0 "AT8X", +18 density, +28 offset of the first track record.
void loadAtx(DiskImage& image, std::span<const std::uint8_t> bytes) {
    const std::uint8_t density = bytes[18];
    if (density >= std::size(geometries)) throw AtrError("unsupported ATX density");
    const AtxGeometry& geometry = geometries[density];
    SectorCopies sectors(geometry.sectorSize, geometry.sectorCount);
    // Each record is at least 12 bytes long, so the walk ends within size / 12 steps.
    for (std::uint64_t record = le32(bytes.data() + 28); fits(bytes, record, trackHeaderMinimum);) {
        const std::uint32_t length = le32(bytes.data() + record);
        if (length < trackHeaderMinimum || !fits(bytes, record, length)) break;
        const std::uint16_t type = le16(bytes.data() + record + 4);
        if (type == 0 && length > shortestTrackRecord) {
            takeTrack(sectors, geometry, bytes, static_cast<std::size_t>(record));
        }
        record += length;
    }
    image.setSectorSlots(geometry.sectorSize, sectors.slots());
    image.protection = sectors.dropped();
    image.sourceKind = ImageKind::Atx;
}

}  // namespace atr
