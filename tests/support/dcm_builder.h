#pragma once
// Builds DCM (DiskComm) archives in memory: passes of blocks written exactly as told, for
// testing each block type and damage, or a whole disk packed with the shortest block for each
// sector, as DiskComm packs it.
//
//   DcmBuilder(0).pass(1, true).block(0x47 | 0x80, sector1).block(0x46, {}, 9).endPass().build();
#include <cstdint>

#include "image/bytes.h"
#include "image/disk_image.h"

namespace atr::test {

class DcmBuilder {
public:
    // density: 0 single, 1 double, 2 enhanced (bits 5-6 of the pass byte).
    explicit DcmBuilder(std::uint8_t density) : density_(density) {}

    // A pass header; passes are numbered from 1 in the order they are begun.
    DcmBuilder& pass(std::uint16_t firstSector, bool last, std::uint8_t archive = 0xFA);
    // A block: its type byte and body; when bit 7 of the type is clear, the number of the next
    // sector follows.
    DcmBuilder& block(std::uint8_t type, const Bytes& body, std::uint16_t nextSector = 0);
    DcmBuilder& endPass();
    DcmBuilder& raw(const Bytes& bytes);
    Bytes build() const { return bytes_; }

    // The disk's non-zero sectors, in passes of up to sectorsPerPass sectors.
    static Bytes pack(const DiskImage& image, std::uint32_t sectorsPerPass = 250);

private:
    std::uint8_t density_;
    std::uint8_t passes_ = 0;
    Bytes bytes_;
};

}  // namespace atr::test
