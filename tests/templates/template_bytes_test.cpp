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
    // An empty input skips the loop and returns this start value unchanged.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint8_t byte : bytes) {
        // The byte is mixed in before the multiplication. Swapping the two steps gives plain FNV-1
        // and would invalidate the whole table below.
        hash ^= byte;
        // The product overflows on purpose: unsigned arithmetic wraps modulo 2^64, which the
        // algorithm counts on, so the type has to stay unsigned and 64 bits wide.
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// clang-format off
const std::map<std::string, std::uint64_t> expectedHashes = {
    {"dos25", 0x6a886780cb9e490cull},
    {"dos275", 0x6a886780cb9e490cull},
    {"dos275ed", 0xe28a79345d3f6eefull},
    {"mydos455", 0x0b52ebf0102674c6ull},
    {"mydos455ed", 0x4325d9b7ad7cab98ull},
    {"mydos180k", 0xf5afde55e6093471ull},
    {"mydos360k", 0x10429c7fcb1caba7ull},
    {"mydos720k", 0xe51ece20e4c68dc7ull},
    {"wolfdos", 0xd81c779ac5a7fff6ull},
    {"litedos", 0xffe327be523cee3eull},
    {"sparta32g", 0x4ee5fced0a09dfddull},
    {"sparta720k", 0x3118db01c9eb0fecull},
    {"bwdos130", 0x20e20ea49295a037ull},
    {"dos1", 0x2b5e258e773c2e8full},
    {"dos2d64", 0xe3e7b16a19a42c55ull},
    {"dosxl230", 0x7a9f8d1581d01b0eull},
    {"dosxl230dd", 0xba5013390a373b57ull},
    {"osa12", 0x7a9f8d1581d01b0eull},
    {"osa2", 0x7a9f8d1581d01b0eull},
    {"osapro212", 0x7a9f8d1581d01b0eull},
    {"smartdos61", 0x7a9f8d1581d01b0eull},
    {"superdos29", 0x55914d2ca76d96d1ull},
    {"superdos43t", 0xce87c44b68d1b207ull},
    {"superdos51", 0x3972b9a1733706ecull},
    {"topdos11", 0x17958fdc2f9b58dfull},
    {"topdos15", 0x3972b9a1733706ecull},
    {"ttdos15", 0x3972b9a1733706ecull},
    {"turbodos25", 0x376a6c1a74f15794ull},
    {"turbodosxe", 0xce87c44b68d1b207ull},
    {"xdos24", 0x41f559731590e287ull},
    {"xdos24f", 0x65f412eb690069d5ull},
    {"dosxe", 0xb75093dd0d239b53ull},
    {"dosxe360k", 0x3266998fff9ea83eull},
    {"freedosr", 0x9378a36cad88f24aull},
    {"freedosrw", 0xbc84322a2b92d94dull},
    {"freedosr8", 0x553edfea6dc1c67eull},
    {"freedosrw8", 0xe90666d36167e9b7ull},
    {"freedosred", 0x307712d5ad6a7917ull},
    {"freedosrwed", 0x1d2552af0808fa8full},
    {"freedosr8ed", 0x2c721150e9533e9bull},
    {"freedosrw8ed", 0x3e5bceddd6cf5b2eull},
    {"freedosr3", 0x14660cd25443cbf2ull},
    {"freedosrw3", 0xf0f86f406a1507e4ull},
    {"freedosr3ed", 0xf115f56dbf0219cfull},
    {"freedosrw3ed", 0x76928d985f4668f7ull},
    {"freedos2r_180k", 0x0822ebf335d967bdull},
    {"freedos2r_360k", 0x522546b1175ed0e8ull},
    {"freedos2r_720k", 0xaa86921c7d22364cull},
    {"freedos2rw_180k", 0xdf7a4252b10171f7ull},
    {"freedos2rw_360k", 0x3293a9093a37526aull},
    {"freedos2rw_720k", 0x45a0e5419976d1eaull},
    {"freedos2r3_180k", 0x16a450e58555e716ull},
    {"freedos2r3_360k", 0x588312b3fc970727ull},
    {"freedos2r3_720k", 0x474a133c15a81e97ull},
    {"freedos2rw3_180k", 0x0d89da84b79bcb6bull},
    {"freedos2rw3_360k", 0x51eb20fd6c50158eull},
    {"freedos2rw3_720k", 0x415fde40f72563eaull},
    {"freedos2r8_180k", 0x0b7469ee427dc183ull},
    {"freedos2r8_360k", 0x4482b8979a2dbedeull},
    {"freedos2r8_720k", 0x0d7722f6d82a1caaull},
    {"freedos2rw8_180k", 0x48732e5fab21efe1ull},
    {"freedos2rw8_360k", 0x0615b377f3bc8fd8ull},
    {"freedos2rw8_720k", 0xac91190f11c6fd15ull},
    {"freedosrw8hs", 0xe90666d36167e9b7ull},
    {"freedosrw8edhs", 0x3e5bceddd6cf5b2eull},
    {"freedos2rw8_180khs", 0x48732e5fab21efe1ull},
    {"freedos2rw8_360khs", 0x0615b377f3bc8fd8ull},
    {"freedos2rw8_720khs", 0xac91190f11c6fd15ull},
};
// clang-format on

constexpr std::size_t spartaRandomInFile = 16 + 39;  // ATR header, then sector 1 byte 39

TEST(TemplateBytes, EveryRowCreatesTheBytesItAlwaysHas) {
    TempDir dir;
    // Counts the rows that reached the comparison, so that the final check can also notice table
    // entries that belong to no row.
    std::size_t checked = 0;
    for (const Template& row : templateCatalogue()) {
        // This row has no fixed image, since such a disk is made from a XEX file; creating it from
        // the template throws.
        if (row.name == "nodos") continue;
        SCOPED_TRACE(row.name);
        // The same path is used for each row, so the comparison also depends on the new image
        // fully replacing the larger or smaller one before it.
        createFromTemplate(row.name, dir / "new.atr");
        Bytes bytes = readBytes(dir / "new.atr");
        // The BW-DOS row needs the same treatment although its name does not begin with "sparta":
        // it is a SpartaDOS volume too and gets a number of its own.
        if (row.name.starts_with("sparta") || row.name == "bwdos130") {
            // Index 55 in the file: 16 bytes of ATR header, then byte 39 of sector 1. The stored
            // hashes were taken with a zero here, so leaving the step out makes these rows fail on
            // nearly every run.
            bytes[spartaRandomInFile] = 0;
        }
        // Without this check a row missing from the table would end in the exception of at(). A
        // failure here also ends the loop, so the later rows stay unchecked until the hash is
        // added.
        ASSERT_TRUE(expectedHashes.contains(row.name));
        // A wrong hash is reported and the loop goes on, so one run lists each row whose bytes
        // changed. A deliberate change to a template means a new value in the table.
        EXPECT_EQ(hashOf(bytes), expectedHashes.at(row.name));
        ++checked;
    }
    // Catches the opposite mistake, a hash left behind for a row that was removed or renamed. At
    // present both sides are 68, the 69 rows without nodos.
    EXPECT_EQ(checked, expectedHashes.size());
}

}  // namespace
}  // namespace atr::test
