#pragma once
// Builds APE PRO images in memory: 720 sector records of a single-density disk, each with a
// drive status, and phantom records (further copies of a sector) after them.
//
//   ProBuilder disk;                       // 720 good sectors of zeros
//   disk.sector(5, bytes, 0xF7);           // sector 5 read with a CRC error
//   disk.phantom(5, otherBytes);           // and a good phantom copy of it
#include <cstdint>
#include <vector>

#include "image/bytes.h"
#include "image/disk_image.h"

namespace atr::test {

class ProBuilder {
public:
    static constexpr std::uint8_t good = 0xFF;      // the hardware status of a good read
    static constexpr std::uint8_t crcError = 0xF7;  // bit 3 low

    ProBuilder();
    // The sectors of a 720 x 128 image, all read well.
    explicit ProBuilder(const DiskImage& image);

    ProBuilder& sector(std::uint32_t n, const Bytes& data, std::uint8_t status = good);
    // A further copy of sector n, as its next phantom (up to 5).
    ProBuilder& phantom(std::uint32_t n, const Bytes& data, std::uint8_t status = good);
    Bytes build() const;

private:
    struct Record {
        std::uint8_t status = good;
        Bytes data = Bytes(128, 0);
        std::vector<std::uint8_t> phantoms;  // numbers among the phantom records, from 1
    };
    std::vector<Record> records_;  // the 720 sectors, then the phantoms
};

}  // namespace atr::test
