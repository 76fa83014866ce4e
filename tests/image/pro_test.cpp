// APE PRO images: sector records with a drive status, phantom copies chosen like ATX
// duplicates, and damaged files that give clear errors.
#include <gtest/gtest.h>

#include "fs/dos2/dos2_test_util.h"
#include "image/disk_image.h"
#include "image/pro.h"
#include "support/dos2_builder.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"
#include "support/pro_builder.h"
#include "support/temp_dir.h"

namespace atr::test {
namespace {

// The name matters when the bytes carry no valid signature: it then decides which format's error
// is reported.
DiskImage loadProBytes(const Bytes& bytes, const char* name = "disk.pro") {
    DiskImage image;
    image.loadBytes(bytes, name);
    return image;
}

// Copies the sector out, so that it can be compared with Bytes by a plain ==.
Bytes sectorBytes(const DiskImage& image, std::uint32_t n) {
    const auto bytes = image.sector(n);
    return Bytes(bytes.begin(), bytes.end());
}

TEST(Pro, RecordsAreTheSectorsOfTheDisk) {
    Dos2Builder builder(Dos2Variant::Dos2);
    builder.addFile("DATA.BIN", patternBytes(6000, 2));
    // The empty name gives no hint, so the format must be recognised from the bytes alone.
    const DiskImage image = loadProBytes(ProBuilder(builder.image()).build(), "");
    EXPECT_EQ(image.sourceKind, ImageKind::Pro);
    EXPECT_EQ(image.describe(), "720 sectors x 128 bytes (SD)");
    EXPECT_EQ(image.data, builder.image().data);
    EXPECT_FALSE(image.protection.any());
}

// Copies are tried in order, the sector's own record first and then its phantoms, and the first
// one without a flaw gives the data. If all are flawed the first is used and the sector counts as
// flawed. The copies not chosen are counted as extra.
TEST(Pro, TheFirstGoodCopyOfASectorWins) {
    const Bytes flawed(128, 0xEE), good(128, 0x55), phantom(128, 0x66);
    struct Case {
        const char* what;
        ProBuilder disk;
        std::uint8_t expected;
        std::uint32_t flawedSectors;
        std::uint32_t extraCopies;
    };
    const Case cases[] = {
        {"flawed, then a good phantom",
         ProBuilder().sector(5, flawed, ProBuilder::crcError).phantom(5, phantom), 0x66, 0, 1},
        {"good, then a phantom", ProBuilder().sector(5, good).phantom(5, phantom), 0x55, 0, 1},
        {"only flawed copies",
         ProBuilder()
             .sector(5, flawed, ProBuilder::crcError)
             .phantom(5, phantom, 0xEF)  // record not found
             .phantom(5, good, 0xFB),    // lost data
         0xEE, 1, 2},
    };
    for (const Case& c : cases) {
        const DiskImage image = loadProBytes(c.disk.build());
        EXPECT_EQ(sectorBytes(image, 5), Bytes(128, c.expected)) << c.what;
        EXPECT_EQ(image.protection.flawedSectors, c.flawedSectors) << c.what;
        EXPECT_EQ(image.protection.extraCopies, c.extraCopies) << c.what;
        EXPECT_EQ(image.protection.missingSectors, 0u) << c.what;
    }
    // The active-low status bits become the flaws of each copy.
    const OddSector odd = loadProBytes(cases[2].disk.build()).protection.sectors.at(0);
    EXPECT_EQ(odd.sector, 5u);
    // The flaws stand in the order of the copies. A cleared bit reports a flaw: 0xEF has bit 4
    // cleared, record not found, and 0xFB has bit 2 cleared, lost data.
    EXPECT_EQ(odd.copies,
              (std::vector<std::uint8_t>{sector_flaw::crcError, sector_flaw::recordNotFound,
                                         sector_flaw::lostData}));
}

TEST(Pro, PhantomNumbersOutsideTheFileNameNoCopy) {
    Bytes bytes = ProBuilder().phantom(9, Bytes(128, 0x77)).build();
    // A 16-byte file header comes first, then records of 140 bytes, 128 of them data. Sector 9 is
    // the ninth record, so its header starts at 16 + 8 * 140 = 1136.
    const std::size_t header9 = 16 + 8 * 140;
    bytes[header9 + 5] = 7;  // seven phantoms announced: only five places exist
    bytes[header9 + 8] = 2;  // phantom 2: past the last record
    bytes[header9 + 6] = 200;
    const DiskImage image = loadProBytes(bytes);
    EXPECT_EQ(sectorBytes(image, 9), Bytes(128, 0));  // the own copy is good and comes first
    // Seven phantoms are announced, yet just one copy is counted, and the load must not fail over
    // the others.
    EXPECT_EQ(image.protection.extraCopies, 1u);
}

TEST(Pro, FewerRecordsLeaveSectorsMissing) {
    Bytes bytes = ProBuilder().build();
    // The file is cut to 700 records and the count in the header is changed with it, high byte
    // first (2 and 188). If the two disagreed, the load would be refused as damaged.
    bytes.resize(16 + 700 * 140);
    bytes[0] = 700 >> 8;
    bytes[1] = 700 & 0xFF;
    const DiskImage image = loadProBytes(bytes);
    // The disk keeps its 720 sectors; the 20 without a record are reported as missing.
    EXPECT_EQ(image.sectorCount, 720u);
    EXPECT_EQ(image.protection.missingSectors, 20u);
}

TEST(Pro, TheHeaderMustAnnounceTheRecordsOfTheFile) {
    const Bytes good = ProBuilder().build();
    EXPECT_TRUE(hasProSignature(good));
    // One byte less leaves 719 whole records against 720 announced, so the signature check fails.
    // The name then decides: as x.atr the bytes are taken for a bad ATR file, as disk.pro they get
    // the message with both counts.
    const Bytes cut(good.begin(), good.end() - 1);
    EXPECT_FALSE(hasProSignature(cut));
    EXPECT_EQ(errorOf([&] { loadProBytes(cut, "x.atr"); }), "not an ATR image");
    EXPECT_EQ(errorOf([&] { loadProBytes(cut); }),
              "damaged PRO file: the header announces 720 sector records, the file holds 719");
    Bytes none = good;
    none[0] = none[1] = 0;
    EXPECT_EQ(errorOf([&] { loadProBytes(none); }),
              "damaged PRO file: the header announces 0 sector records, the file holds 720");
    EXPECT_EQ(errorOf([] { loadProBytes(Bytes(100, 'x')); }), "not a PRO image");
    EXPECT_EQ(errorOf([] { loadProBytes(Bytes{}); }), "not a PRO image");
    Bytes version = good;
    // A '3' at offset 3 is accepted as well, and without help from the name.
    version[3] = '3';
    EXPECT_EQ(loadProBytes(version, "").sourceKind, ImageKind::Pro);
}

// The refusal names the format, and loading such an image stays possible; just writing it back is
// ruled out.
TEST(Pro, SavingIsRefused) {
    TempDir dir;
    const DiskImage image = loadProBytes(ProBuilder().build());
    EXPECT_EQ(errorOf([&] { image.save(dir / "disk.pro"); }), "PRO images are read-only");
}

}  // namespace
}  // namespace atr::test
