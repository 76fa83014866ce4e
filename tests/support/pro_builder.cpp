/*
 * Collects sector records in memory and writes them out as one PRO file. The first 720 records
 * stand for the sectors in order and phantoms are appended behind them, so a record's place in the
 * list is also its place in the file. A sector refers to its phantoms by number, which build()
 * puts into that sector's header.
 */
#include "support/pro_builder.h"

namespace atr::test {

namespace {

constexpr std::uint32_t diskSectors = 720;
// Header offset of each phantom number, in the order they were added; the table has room for five
// per sector.
constexpr std::size_t phantomAt[] = {7, 8, 9, 6, 11};

}  // namespace

ProBuilder::ProBuilder() : records_(diskSectors) {}

ProBuilder::ProBuilder(const DiskImage& image) : records_(diskSectors) {
    // Sectors past 720 are left out, and those a shorter image lacks stay good sectors of zeros.
    for (std::uint32_t n = 1; n <= diskSectors && n <= image.sectorCount; ++n) {
        const auto bytes = image.sector(n);
        records_[n - 1].data.assign(bytes.begin(), bytes.end());
    }
}

ProBuilder& ProBuilder::sector(std::uint32_t n, const Bytes& data, std::uint8_t status) {
    // Sector numbers start at 1 and must not exceed 720; later records are phantoms.
    records_[n - 1].status = status;
    records_[n - 1].data = data;
    return *this;
}

ProBuilder& ProBuilder::phantom(std::uint32_t n, const Bytes& data, std::uint8_t status) {
    records_.push_back(Record{status, data, {}});
    // The record is already appended, so the first phantom gives 721 - 720 = 1.
    records_[n - 1].phantoms.push_back(static_cast<std::uint8_t>(records_.size() - diskSectors));
    return *this;
}

// Header: +0 record count (big-endian), +2 "P2". Record: +0 command status, +1 hardware status,
// +2 timeout, +5 number of phantoms, phantoms 1-5 at +7, +8, +9, +6, +11, then 128 data bytes.
Bytes ProBuilder::build() const {
    Bytes file(16, 0);
    // The count includes phantoms: 721 records are stored as 0x02, 0xD1.
    file[0] = highByte(static_cast<std::uint32_t>(records_.size()));
    file[1] = lowByte(static_cast<std::uint32_t>(records_.size()));
    file[2] = 'P';
    file[3] = '2';
    for (const Record& record : records_) {
        Bytes header(12, 0);
        header[0] = 0x10;
        header[1] = record.status;
        header[2] = 0xE0;
        header[5] = static_cast<std::uint8_t>(record.phantoms.size());
        for (std::size_t i = 0; i < record.phantoms.size(); ++i)
            header[phantomAt[i]] = record.phantoms[i];
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), record.data.begin(), record.data.end());
    }
    return file;
}

}  // namespace atr::test
