#pragma once
// Builds ATX files in memory: a file header, track records with a sector-list chunk, and any
// other record type.
#include <cstdint>
#include <vector>

#include "image/bytes.h"

namespace atr::test {

struct AtxSector {
    std::uint8_t number = 1;  // within the track
    std::uint8_t status = 0;  // 0: a good sector
    Bytes data;               // the sector's bytes, written as they are
};

class AtxBuilder {
public:
    explicit AtxBuilder(std::uint8_t density) : density_(density) {}

    AtxBuilder& addTrack(std::uint8_t track, const std::vector<AtxSector>& sectors);
    // A record of another type (a host information record, for example).
    AtxBuilder& addRecord(std::uint16_t type, const Bytes& body);
    // Raw bytes appended after the records (a truncated record, for example).
    AtxBuilder& addRaw(const Bytes& bytes);
    Bytes build() const;

    // Sector of `size` bytes filled with `value`.
    static Bytes filled(std::size_t size, std::uint8_t value) { return Bytes(size, value); }

private:
    std::uint8_t density_;
    Bytes records_;
};

}  // namespace atr::test
