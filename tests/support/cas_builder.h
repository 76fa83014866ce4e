#pragma once
// Builds CAS tapes in memory: the FUJI header chunk, baud chunks, standard records and files,
// Turbo 2000 blocks and header/data pairs.
#include <cstdint>
#include <string>

#include "image/bytes.h"

namespace atr::test {

class CasBuilder {
public:
    CasBuilder();

    CasBuilder& chunk(const std::string& type, const Bytes& data, std::uint16_t aux = 0);
    // One 132-byte "data" chunk: 55 55, the control byte, 128 record bytes, checksum (spoilt
    // when goodChecksum is false).
    CasBuilder& record(std::uint8_t control, const Bytes& recordBytes, bool goodChecksum = true);
    // A whole file: full records, a partial record for the rest, an end-of-file record.
    CasBuilder& file(const Bytes& contents);
    // A "pwmd" chunk: flag, contents, XOR checksum (spoilt when goodChecksum is false).
    CasBuilder& turboBlock(std::uint8_t flag, const Bytes& contents, bool goodChecksum = true);
    // A header block (type, 10-byte name, load and run address) and its data block.
    CasBuilder& turboPair(std::uint8_t type, const std::string& name, std::uint16_t load,
                          std::uint16_t run, const Bytes& data);
    Bytes build() const { return bytes_; }

private:
    Bytes bytes_;
};

}  // namespace atr::test
