// PRO images (APE's format for copy-protected disks): a 16-byte header (+0 number of sector
// records, big-endian; +2 'P'; +3 version '2' or '3'; +4 phantom mode; +5 read delay), then
// records of a 12-byte header and 128 data bytes. Records 1-720 are the sectors of a single-
// density disk; the records after them are phantom sectors, further copies of a sector that a
// protected disk returns on some reads. Record header: +1 the drive's hardware status (active
// low: bit 2 lost data, bit 3 CRC error, bit 4 record not found), +5 number of phantoms, and
// the phantoms 1-5 (numbered from 1 among the phantom records) at +7, +8, +9, +6 and +11.
// Flattened like an ATX: the first good copy of a sector wins.
#include "image/pro.h"

#include <algorithm>
#include <string>

#include "fs/atr_error.h"
#include "image/disk_image.h"
#include "image/sector_copies.h"

namespace atr {

namespace {

constexpr std::size_t fileHeaderSize = 16;
constexpr std::size_t recordHeaderSize = 12;
constexpr std::size_t sectorSize = 128;
constexpr std::size_t recordSize = recordHeaderSize + sectorSize;
constexpr std::uint32_t diskSectors = 720;
constexpr std::uint8_t readErrorBits = 0x1C;  // lost data, CRC error, record not found
static_assert(readErrorBits ==
              (sector_flaw::lostData | sector_flaw::crcError | sector_flaw::recordNotFound));
constexpr std::size_t phantomCountAt = 5;
constexpr std::size_t phantomAt[] = {7, 8, 9, 6, 11};

std::uint32_t announcedRecords(std::span<const std::uint8_t> bytes) {
    return std::uint32_t{bytes[0]} << 8 | bytes[1];
}

bool hasProHeader(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= fileHeaderSize && bytes[2] == 'P' &&
           (bytes[3] == '2' || bytes[3] == '3');
}

std::uint32_t recordsInFile(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>((bytes.size() - fileHeaderSize) / recordSize);
}

// Record n (from 1): its header and its sector bytes.
std::span<const std::uint8_t> record(std::span<const std::uint8_t> bytes, std::uint32_t n) {
    return bytes.subspan(fileHeaderSize + std::size_t{n - 1} * recordSize, recordSize);
}

// The status bits are active low and sit where the sector_flaw bits do.
void offerRecord(SectorCopies& sectors, std::uint32_t sector, std::span<const std::uint8_t> copy) {
    const auto flaws = static_cast<std::uint8_t>(~copy[1] & readErrorBits);
    sectors.offer(sector, flaws, copy.subspan(recordHeaderSize));
}

}  // namespace

bool hasProSignature(std::span<const std::uint8_t> bytes) {
    if (!hasProHeader(bytes)) return false;
    const std::uint32_t records = announcedRecords(bytes);
    return records != 0 && records == recordsInFile(bytes);
}

void loadPro(DiskImage& image, std::span<const std::uint8_t> bytes) {
    if (!hasProHeader(bytes)) throw AtrError("not a PRO image");
    const std::uint32_t records = announcedRecords(bytes);
    if (records == 0 || records != recordsInFile(bytes)) {
        throw AtrError("damaged PRO file: the header announces " + std::to_string(records) +
                       " sector records, the file holds " + std::to_string(recordsInFile(bytes)));
    }
    SectorCopies sectors(sectorSize, diskSectors);
    for (std::uint32_t n = 1; n <= diskSectors && n <= records; ++n) {
        const auto actual = record(bytes, n);
        offerRecord(sectors, n, actual);
        const std::size_t phantoms = std::min<std::size_t>(actual[phantomCountAt], 5);
        for (std::size_t i = 0; i < phantoms; ++i) {
            const std::uint32_t phantom = diskSectors + actual[phantomAt[i]];
            // A phantom number of 0 or past the last record names no copy.
            if (phantom > diskSectors && phantom <= records) {
                offerRecord(sectors, n, record(bytes, phantom));
            }
        }
    }
    image.setSectorSlots(sectorSize, sectors.slots());
    image.protection = sectors.dropped();
    image.sourceKind = ImageKind::Pro;
}

}  // namespace atr
