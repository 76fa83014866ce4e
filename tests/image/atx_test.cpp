/*
 * Builds ATX images in memory, loads them and checks the flat array of sectors, the record of
 * protection features and the refusals. Data runs from AtxBuilder through build() and loadAtxBytes
 * into a DiskImage; sectors are then compared with one repeated fill byte, so a value that lands
 * in the wrong place shows at once. The tests share no state, and the random one has a fixed seed,
 * so a failing round can be repeated. The last test reads a real image and skips itself when the
 * corpus is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "image/disk_image.h"
#include "support/atx_builder.h"
#include "support/error_of.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"

namespace atr {
namespace {

using test::AtxBuilder;
using test::AtxSector;
using test::errorOf;

// Hands over the bytes without a file name, so the format has to be recognised from the contents.
// An exception from loadBytes passes through, which is what the errorOf checks need.
DiskImage loadAtxBytes(const Bytes& bytes) {
    DiskImage image;
    image.loadBytes(bytes);
    return image;
}

// Sectors count from 1. An empty sector would also pass, since there is no byte to differ, so
// sector sizes are checked separately through describe() and data.size().
bool sectorFilledWith(const DiskImage& image, std::uint32_t n, std::uint8_t value) {
    for (std::uint8_t byte : image.sector(n)) {
        if (byte != value) return false;
    }
    return true;
}

// The flat number is track * 18 + number, with tracks from 0 and numbers from 1: track 2, number
// 18 gives 54, and track 39, number 18 gives 720, the last sector of the disk.
TEST(AtxTest, FlattensTracksIntoSectorsByTrackAndNumber) {
    const DiskImage image = loadAtxBytes(AtxBuilder(0)
                                             .addTrack(0, {{1, 0, Bytes(128, 0x11)}})
                                             .addTrack(2, {{18, 0, Bytes(128, 0x22)}})
                                             .addTrack(39, {{18, 0, Bytes(128, 0x33)}})
                                             .build());
    EXPECT_EQ(image.sourceKind, ImageKind::Atx);
    EXPECT_EQ(image.describe(), "720 sectors x 128 bytes (SD)");
    EXPECT_TRUE(sectorFilledWith(image, 1, 0x11));
    EXPECT_TRUE(sectorFilledWith(image, 2 * 18 + 18, 0x22));
    EXPECT_TRUE(sectorFilledWith(image, 720, 0x33));
    EXPECT_TRUE(sectorFilledWith(image, 2, 0x00));  // missing sectors stay zero
}

// Status 0 marks a good copy and any status used here other than 0 a flawed one. A good copy
// replaces a flawed one recorded earlier, but nothing replaces a good copy, not even a later good
// one.
TEST(AtxTest, FirstGoodCopyOfASectorWins) {
    const Bytes flawed(128, 0xEE);
    const Bytes good(128, 0x55);
    const Bytes laterGood(128, 0x66);
    const DiskImage flawedFirst =
        loadAtxBytes(AtxBuilder(0).addTrack(0, {{5, 0x10, flawed}, {5, 0, good}}).build());
    EXPECT_TRUE(sectorFilledWith(flawedFirst, 5, 0x55));
    const DiskImage goodFirst = loadAtxBytes(
        AtxBuilder(0).addTrack(0, {{5, 0, good}, {5, 0x10, flawed}, {5, 0, laterGood}}).build());
    EXPECT_TRUE(sectorFilledWith(goodFirst, 5, 0x55));
    // With no good copy to be had, the flawed data is kept rather than zeros.
    const DiskImage onlyFlawed = loadAtxBytes(AtxBuilder(0).addTrack(0, {{5, 8, flawed}}).build());
    EXPECT_TRUE(sectorFilledWith(onlyFlawed, 5, 0xEE));
}

TEST(AtxTest, CountsWhatPlainSectorsCannotShow) {
    const DiskImage image = loadAtxBytes(
        AtxBuilder(0)
            .addTrack(0, {{5, 0x10, Bytes(128, 1)}, {5, 0, Bytes(128, 2)}, {6, 8, Bytes(128, 3)}})
            .build());
    EXPECT_EQ(image.protection.flawedSectors, 1u);  // sector 6
    EXPECT_EQ(image.protection.extraCopies, 1u);    // the second copy of sector 5
    // Only sectors 5 and 6 are recorded, so 720 - 2 = 718 are missing. Sector 5 is not counted as
    // flawed, because the copy kept for it is the good one.
    EXPECT_EQ(image.protection.missingSectors, 718u);
    std::vector<AtxSector> track;
    for (std::uint8_t n = 1; n <= 18; ++n)
        track.push_back({n, 0, Bytes(128, n)});
    // All 40 tracks with 18 good single copies fill the 720 sectors, so there is nothing left to
    // report.
    AtxBuilder whole(0);
    for (std::uint8_t t = 0; t < 40; ++t)
        whole.addTrack(t, track);
    EXPECT_FALSE(loadAtxBytes(whole.build()).protection.any());
}

// Each copy keeps its status bits; the list names which copy the plain sector holds.
TEST(AtxTest, ListsEveryOddSectorWithTheStatusOfEachCopy) {
    // Index n - 1 holds sector n. The second copies are pushed to the end, so in track order they
    // come after the first copies of sectors 1 to 18.
    std::vector<AtxSector> track;
    for (std::uint8_t n = 1; n <= 18; ++n)
        track.push_back({n, 0, Bytes(128, n)});
    track[4].status = 0x10;                     // sector 5 first recorded as not found,
    track.push_back({5, 0, Bytes(128, 0x55)});  // then good
    track[5].status = 0x28;                     // sector 6: CRC error and deleted data
    track.push_back({2, 0x08, Bytes(128, 0)});  // a flawed copy after the good one
    // Sector 19's data would lie outside the file.
    const DiskImage image =
        loadAtxBytes(AtxBuilder(0).addTrack(0, track).addTrack(1, {{1, 0, {}}}).build());
    // The list runs by sector number, not by recording order: the second copy of sector 2 is
    // recorded last but its entry comes first.
    const std::vector<OddSector>& odd = image.protection.sectors;
    ASSERT_GE(odd.size(), 4u);
    // keptCopy is an index into copies. It is -1 when a sector was recorded but none of its data
    // could be read, as with sector 19 (track 1, number 1).
    const auto expectOdd = [&](std::size_t i, std::uint32_t sector,
                               std::vector<std::uint8_t> copies, int kept) {
        EXPECT_EQ(odd[i].sector, sector);
        EXPECT_EQ(odd[i].copies, copies) << "sector " << sector;
        EXPECT_EQ(odd[i].keptCopy, kept) << "sector " << sector;
    };
    expectOdd(0, 2, {0x00, 0x08}, 0);
    expectOdd(1, 5, {0x10, 0x00}, 1);
    expectOdd(2, 6, {0x28}, 0);
    expectOdd(3, 19, {0x00}, -1);
    // Track 0 covers 18 sectors and sector 19 has its own entry, so 720 - 19 = 701 are not
    // recorded; the first of them is sector 20.
    EXPECT_EQ(odd.size(), 4u + 701u);  // and the sectors not recorded
    EXPECT_TRUE(odd[4].copies.empty());
    EXPECT_EQ(odd[4].sector, 20u);
    EXPECT_TRUE(sectorFilledWith(image, 5, 0x55));
}

// Numbers must lie in 1 to 18 and tracks in 0 to 39. Without the check, number 19 on track 0 would
// land in sector 19, which belongs to track 1, and track 40 would give sector 721, past the end.
TEST(AtxTest, IgnoresSectorNumbersOutsideTheTrackAndTheDisk) {
    const DiskImage image = loadAtxBytes(
        AtxBuilder(0)
            .addTrack(
                0, {{0, 0, Bytes(128, 0x11)}, {19, 0, Bytes(128, 0x22)}, {2, 0, Bytes(128, 0x33)}})
            .addTrack(40, {{1, 0, Bytes(128, 0x44)}})
            .build());
    for (std::uint32_t n = 1; n <= image.sectorCount; ++n) {
        ASSERT_TRUE(sectorFilledWith(image, n, n == 2 ? 0x33 : 0x00)) << "sector " << n;
    }
}

// The density codes here are 0 for SD, 1 for ED and 2 for DD. The DCM archives number theirs
// differently.
TEST(AtxTest, DensitiesGiveTheirGeometry) {
    const DiskImage enhanced = loadAtxBytes(AtxBuilder(1).build());
    EXPECT_EQ(enhanced.describe(), "1040 sectors x 128 bytes (ED)");

    // The two halves differ, so the check on sector 1 shows which half was kept.
    Bytes boot(256, 0x01);
    std::fill(boot.begin() + 128, boot.end(), 0x02);
    const DiskImage dd =
        loadAtxBytes(AtxBuilder(2).addTrack(0, {{1, 0, boot}, {4, 0, Bytes(256, 0x44)}}).build());
    EXPECT_EQ(dd.describe(), "720 sectors x 256 bytes (DD)");
    // The three boot sectors take 3 * 128 = 384 bytes and the other 717 take 256 each, so sector 4
    // begins at offset 384.
    EXPECT_EQ(dd.data.size(), 384u + 717u * 256u);
    EXPECT_FALSE(dd.fullSizeBootSectors);
    EXPECT_TRUE(sectorFilledWith(dd, 1, 0x01));  // only the first half of a boot sector is kept
    EXPECT_TRUE(sectorFilledWith(dd, 4, 0x44));
    EXPECT_EQ(dd.sectorOffset(4), 384u);
}

TEST(AtxTest, UnknownDensityIsRefused) {
    EXPECT_EQ(errorOf([] { loadAtxBytes(AtxBuilder(3).build()); }), "unsupported ATX density");
}

// The good track comes after both odd records, so it is found only if the loader steps over each
// of them by its stated length.
TEST(AtxTest, OtherRecordTypesAndShortRecordsArePassedOver) {
    const DiskImage image = loadAtxBytes(AtxBuilder(0)
                                             .addRecord(0x100, Bytes(40, 0xAB))
                                             .addRecord(0, Bytes(12, 0xCD))  // 20 bytes: too short
                                             .addTrack(0, {{3, 0, Bytes(128, 0x33)}})
                                             .build());
    EXPECT_TRUE(sectorFilledWith(image, 3, 0x33));
}

// Damaged files never fail: whatever cannot be read stays zero.
TEST(AtxTest, DamagedRecordsLeaveSectorsZero) {
    const Bytes good = AtxBuilder(0)
                           .addTrack(0, {{1, 0, Bytes(128, 0x11)}})
                           .addTrack(1, {{1, 0, Bytes(128, 0x22)}})
                           .build();
    // The records begin at offset 48, and each opens with its own length in four bytes, so adding
    // the first length gives the start of the second track record.
    const std::size_t secondTrack = 48 + le32(&good[48]);
    // Offsets count from the record start: 0 is its length, 10 the number of sector headers, 20
    // the offset of its first chunk. That chunk lies at 32, with its type at 32 + 4, its first
    // sector header at 32 + 8 and that header's data offset 4 bytes further on.
    struct Damage {
        const char* what;
        std::size_t offset;  // from the second track record
        std::vector<std::uint8_t> bytes;
    };
    const Damage damages[] = {
        {"record length past the end", 0, {0xFF, 0xFF, 0x00, 0x00}},
        {"record length below 12", 0, {0x04, 0x00, 0x00, 0x00}},
        {"chunk offset past the end", 20, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"chunk of another type", 32 + 4, {0x10}},
        {"sector headers past the end", 10, {0xFF, 0xFF}},
        {"no sector headers", 10, {0x00, 0x00}},
        {"data offset past the end", 32 + 8 + 4, {0xF0, 0xFF, 0xFF, 0xFF}},
    };
    for (const Damage& damage : damages) {
        Bytes bytes = good;
        std::copy(damage.bytes.begin(), damage.bytes.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(secondTrack + damage.offset));
        const DiskImage image = loadAtxBytes(bytes);
        // Sector 1 lies on the undamaged first track and must survive; sector 19 is the first of
        // the damaged second track.
        EXPECT_TRUE(sectorFilledWith(image, 1, 0x11)) << damage.what;
        EXPECT_TRUE(sectorFilledWith(image, 19, 0x00)) << damage.what;
    }
    // Truncated anywhere: the sectors whose data is complete are kept.
    for (std::size_t length = 48; length < good.size(); length += 37) {
        // The shortest cut leaves the 48 header bytes alone, and the geometry still holds without
        // any record.
        const DiskImage image = loadAtxBytes(Bytes(good.begin(), good.begin() + length));
        EXPECT_EQ(image.sectorCount, 720u);
    }
    Bytes badStart = good;
    // Bytes 28 and 29 point to the first record. A value past the end leaves no track to read, so
    // even sector 1 stays zero.
    putLe16(&badStart[28], 0xFFFF);
    EXPECT_TRUE(sectorFilledWith(loadAtxBytes(badStart), 1, 0x00));
}

TEST(AtxTest, RandomDamageNeverFails) {
    const Bytes good = AtxBuilder(2)
                           .addTrack(0, {{1, 0, Bytes(256, 1)}, {2, 4, Bytes(256, 2)}})
                           .addRecord(0x100, Bytes(30, 0))
                           .addTrack(1, {{1, 0, Bytes(256, 3)}})
                           .build();
    std::mt19937 random(2);
    for (int round = 0; round < 500; ++round) {
        Bytes bytes = good;
        for (int hit = 0; hit < 4; ++hit) {
            // Hits start at 48 to spare the file header: damage there could change the density,
            // and with it the expected 720 sectors.
            bytes[48 + random() % (bytes.size() - 48)] = static_cast<std::uint8_t>(random());
        }
        EXPECT_EQ(loadAtxBytes(bytes).sectorCount, 720u);
    }
}

TEST(AtxTest, SavingIsRefused) {
    test::TempDir dir;
    const DiskImage image = loadAtxBytes(AtxBuilder(0).build());
    EXPECT_EQ(errorOf([&] { image.save(dir / "copy.atr"); }), "ATX and CAS images are read-only");
    // The refusal must come before any writing, so not even the temporary file may exist.
    EXPECT_FALSE(std::filesystem::exists(dir / "copy.atr.tmp"));
}

TEST(AtxTest, CorpusImageLoads) {
    const auto path = test::corpusDirectory() / "atx" / "fujinet_autorun.atx";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus not available";
    DiskImage image;
    image.loadFile(path);
    EXPECT_EQ(image.sourceKind, ImageKind::Atx);
    EXPECT_EQ(image.describe(), "720 sectors x 128 bytes (SD)");
    // Turning the image into bytes works although saving is refused: a 16-byte header and 720 *
    // 128 bytes of sectors.
    EXPECT_EQ(image.toBytes().size(), 16u + 720u * 128u);
}

}  // namespace
}  // namespace atr
