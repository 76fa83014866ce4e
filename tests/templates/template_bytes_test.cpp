// Every template creates the very bytes it has always created: the hashes pin each row's image
// (the SpartaDOS volume random number, which changes from disk to disk, read as 0).
#include <gtest/gtest.h>

#include <map>

#include "support/temp_dir.h"
#include "templates/template_catalogue.h"

namespace atr::test {
namespace {

// FNV-1a, 64 bits.
std::uint64_t hashOf(const Bytes& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// clang-format off
const std::map<std::string, std::uint64_t> expectedHashes = {
    {"dos25", 0x44200a5bb8bed8f9ull},
    {"dos275", 0x44200a5bb8bed8f9ull},
    {"dos275ed", 0x3004a75aa0851b2eull},
    {"mydos455", 0x29dbcb3725979c80ull},
    {"mydos455ed", 0xde551510de225eb6ull},
    {"mydos180k", 0xad134d0209960ac7ull},
    {"mydos360k", 0x3b3ce417ce9701b5ull},
    {"mydos720k", 0xe4248b692e094cadull},
    {"wolfdos", 0xad134d0209960ac7ull},
    {"litedos", 0x0d2fe52da2173497ull},
    {"sparta32g", 0xc4e682ecee4d15bbull},
    {"sparta720k", 0xe839bae13a31438eull},
    {"bwdos130", 0xc1c4c6c2fc5f0269ull},
    {"dos1", 0x7a7f2aca2a697817ull},
    {"dos2d64", 0x262f681b93190b89ull},
    {"dosxl230", 0x8e97e3d195e80ea7ull},
    {"dosxl230dd", 0x6b1fb04f70dffb62ull},
    {"osa12", 0x8e97e3d195e80ea7ull},
    {"osa2", 0x8e97e3d195e80ea7ull},
    {"osapro212", 0x8e97e3d195e80ea7ull},
    {"smartdos61", 0x8e97e3d195e80ea7ull},
    {"superdos29", 0x551fd51a520ad6e4ull},
    {"superdos43t", 0xb4f4508471daa3e2ull},
    {"superdos51", 0xf6cd8139fe567145ull},
    {"topdos11", 0x79eeb79cb28b77c5ull},
    {"topdos15", 0xf6cd8139fe567145ull},
    {"ttdos15", 0xf6cd8139fe567145ull},
    {"turbodos25", 0x056216ee6489e494ull},
    {"turbodosxe", 0xb4f4508471daa3e2ull},
    {"xdos24", 0xbb8cc85d972b6c69ull},
    {"xdos24f", 0x3f69df89ce681257ull},
    {"dosxe", 0x848fe51095c68fd6ull},
    {"dosxe360k", 0x5271009f0e76c7dbull},
    {"freedosr", 0xf6cd8139fe567145ull},
    {"freedosrw", 0xf6cd8139fe567145ull},
    {"freedosr8", 0xf6cd8139fe567145ull},
    {"freedosrw8", 0xf6cd8139fe567145ull},
    {"freedosred", 0xb4f4508471daa3e2ull},
    {"freedosrwed", 0xb4f4508471daa3e2ull},
    {"freedosr8ed", 0xb4f4508471daa3e2ull},
    {"freedosrw8ed", 0xb4f4508471daa3e2ull},
    {"freedosr3", 0xf6cd8139fe567145ull},
    {"freedosrw3", 0xf6cd8139fe567145ull},
    {"freedosr3ed", 0xb4f4508471daa3e2ull},
    {"freedosrw3ed", 0xb4f4508471daa3e2ull},
    {"freedos2r_180k", 0xa847118d2f524391ull},
    {"freedos2r_360k", 0x7eb2591e088dd47cull},
    {"freedos2r_720k", 0x9537b1283eae99f4ull},
    {"freedos2rw_180k", 0xa847118d2f524391ull},
    {"freedos2rw_360k", 0x7eb2591e088dd47cull},
    {"freedos2rw_720k", 0x9537b1283eae99f4ull},
    {"freedos2r3_180k", 0xa847118d2f524391ull},
    {"freedos2r3_360k", 0x7eb2591e088dd47cull},
    {"freedos2r3_720k", 0x9537b1283eae99f4ull},
    {"freedos2rw3_180k", 0xa847118d2f524391ull},
    {"freedos2rw3_360k", 0x7eb2591e088dd47cull},
    {"freedos2rw3_720k", 0x9537b1283eae99f4ull},
    {"freedos2r8_180k", 0xa847118d2f524391ull},
    {"freedos2r8_360k", 0x7eb2591e088dd47cull},
    {"freedos2r8_720k", 0x9537b1283eae99f4ull},
    {"freedos2rw8_180k", 0xa847118d2f524391ull},
    {"freedos2rw8_360k", 0x7eb2591e088dd47cull},
    {"freedos2rw8_720k", 0x9537b1283eae99f4ull},
    {"freedosrw8hs", 0xf6cd8139fe567145ull},
    {"freedosrw8edhs", 0xb4f4508471daa3e2ull},
    {"freedos2rw8_180khs", 0xa847118d2f524391ull},
    {"freedos2rw8_360khs", 0x7eb2591e088dd47cull},
    {"freedos2rw8_720khs", 0x9537b1283eae99f4ull},
};
// clang-format on

constexpr std::size_t spartaRandomInFile = 16 + 39;  // ATR header, then sector 1 byte 39

TEST(TemplateBytes, EveryRowCreatesTheBytesItAlwaysHas) {
    TempDir dir;
    std::size_t checked = 0;
    for (const Template& row : templateCatalogue()) {
        if (row.name == "nodos") continue;
        SCOPED_TRACE(row.name);
        createFromTemplate(row.name, dir / "new.atr");
        Bytes bytes = readBytes(dir / "new.atr");
        if (row.name.starts_with("sparta") || row.name == "bwdos130") {
            bytes[spartaRandomInFile] = 0;
        }
        ASSERT_TRUE(expectedHashes.contains(row.name));
        EXPECT_EQ(hashOf(bytes), expectedHashes.at(row.name));
        ++checked;
    }
    EXPECT_EQ(checked, expectedHashes.size());
}

}  // namespace
}  // namespace atr::test
