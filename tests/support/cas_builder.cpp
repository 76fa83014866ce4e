/*
 * Builds a CAS tape image as a run of chunks in one byte buffer. Standard records and turbo blocks
 * are framed with their checksums and then handed to the chunk writer, so the tape plays in the
 * order of the calls.
 */
#include "support/cas_builder.h"

#include <algorithm>

namespace atr::test {

CasBuilder::CasBuilder() {
    chunk("FUJI", Bytes{'t', 'e', 's', 't'});
    chunk("baud", {}, 600);
}

CasBuilder& CasBuilder::chunk(const std::string& type, const Bytes& data, std::uint16_t aux) {
    // The type must have at least four characters; any further ones are dropped.
    bytes_.insert(bytes_.end(), type.begin(), type.begin() + 4);
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 4);
    putLe16(&bytes_[at], static_cast<std::uint32_t>(data.size()));
    putLe16(&bytes_[at + 2], aux);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

// The checksum adds every carry back in.
CasBuilder& CasBuilder::record(std::uint8_t control, const Bytes& recordBytes, bool goodChecksum) {
    Bytes data{0x55, 0x55, control};
    data.insert(data.end(), recordBytes.begin(), recordBytes.end());
    // Short records are padded with zeros and long ones cut to 128 bytes after the three leading
    // ones.
    data.resize(131, 0);
    std::uint32_t sum = 0;
    // For 55 55 FC: 0xAA + 0xFC = 0x1A6, which folds to 0xA6 + 1 = 0xA7.
    for (std::uint8_t byte : data)
        sum = (sum + byte) % 256 + (sum + byte) / 256;
    data.push_back(static_cast<std::uint8_t>(goodChecksum ? sum : sum ^ 0x01));
    return chunk("data", data, 250);
}

CasBuilder& CasBuilder::file(const Bytes& contents) {
    std::size_t at = 0;
    // 300 bytes give two full records and a partial one whose last byte is 44; empty contents give
    // just the end record.
    for (; contents.size() - at >= 128; at += 128) {
        record(0xFC, Bytes(contents.begin() + at, contents.begin() + at + 128));
    }
    if (at < contents.size()) {
        Bytes rest(contents.begin() + at, contents.end());
        rest.resize(128, 0);
        rest[127] = static_cast<std::uint8_t>(contents.size() - at);
        record(0xFA, rest);
    }
    return record(0xFE, Bytes(128, 0));
}

CasBuilder& CasBuilder::turboBlock(std::uint8_t flag, const Bytes& contents, bool goodChecksum) {
    Bytes data{flag};
    data.insert(data.end(), contents.begin(), contents.end());
    std::uint8_t checksum = 0;
    // The flag is part of the XOR.
    for (std::uint8_t byte : data)
        checksum ^= byte;
    data.push_back(goodChecksum ? checksum : static_cast<std::uint8_t>(checksum ^ 0x5A));
    return chunk("pwmd", data, 1000);
}

// Header: +0 type, +1 name (10 bytes, space padded), +11 load address, +13 length, +15 run.
CasBuilder& CasBuilder::turboPair(std::uint8_t type, const std::string& name, std::uint16_t load,
                                  std::uint16_t run, const Bytes& data) {
    Bytes header(17, ' ');
    header[0] = type;
    // Names over 10 characters are cut.
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 10), header.begin() + 1);
    putLe16(&header[11], load);
    putLe16(&header[13], static_cast<std::uint32_t>(data.size()));
    putLe16(&header[15], run);
    turboBlock(0x00, header);
    return turboBlock(0xFF, data);
}

}  // namespace atr::test
