/*
 * Builds cassette images in memory, loads them and checks how tape records and turbo blocks become
 * files, blocks and the body of a disk. Chunks go from CasBuilder through build() into
 * loadCasBytes, and the resulting DiskImage is examined; loadError does the same but gives the
 * error text. The loader is expected to be lenient: malformed or cut chunks are passed over, and a
 * tape is refused only when no data is left. The tests share no state, and the last one needs the
 * corpus.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "fs/atr_error.h"
#include "image/disk_image.h"
#include "support/cas_builder.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"
#include "support/run_vorka.h"

namespace atr {
namespace {

using test::CasBuilder;
using test::errorOf;
using test::patternBytes;

DiskImage loadCasBytes(const Bytes& bytes) {
    DiskImage image;
    image.loadBytes(bytes);
    return image;
}

// The text is "no error" when loading succeeds, which the random damage test relies on.
std::string loadError(const Bytes& bytes) {
    return errorOf([&] { loadCasBytes(bytes); });
}

// 300 bytes take two full records and a partial one. Rounded up to whole sectors they give 3 * 128
// = 384 bytes of disk, while tapeFiles keeps the exact 300.
TEST(CasTest, RecordsMakeFilesAndTheFirstFileIsTheDiskBody) {
    const Bytes contents = patternBytes(300, 1);
    const Bytes tape = CasBuilder().file(contents).build();
    const DiskImage image = loadCasBytes(tape);
    EXPECT_EQ(image.sourceKind, ImageKind::Cas);
    ASSERT_EQ(image.tapeFiles.size(), 1u);
    EXPECT_EQ(image.tapeFiles[0], contents);
    EXPECT_EQ(image.sectorCount, 3u);
    EXPECT_EQ(image.data.size(), 384u);
    EXPECT_TRUE(std::equal(contents.begin(), contents.end(), image.data.begin()));
    EXPECT_EQ(image.tapeLength, tape.size());
    EXPECT_EQ(image.describe(), "cassette tape, 1 file(s)");
}

// Control byte 0xFC marks a full record, 0xFA a partial one with its count in the last byte, and
// 0xFE the end of a file. Here the first 0xFE closes the 128-byte file, the second closes an empty
// one, and the partial record is still pending when the tape ends.
TEST(CasTest, EndOfFileRecordsAndPendingRecordsDelimitFiles) {
    const Bytes record = patternBytes(128, 7);
    Bytes partial(128, 0xAA);
    // The count takes up the last of the 128 bytes, so at most 127 can be data and 200 is cut down
    // to that.
    partial[127] = 200;  // more than a record holds: 127 bytes count
    const DiskImage image = loadCasBytes(CasBuilder()
                                             .record(0xFC, record)
                                             .record(0xFE, {})
                                             .record(0xFE, {})
                                             .record(0xFA, partial)
                                             .build());
    ASSERT_EQ(image.tapeFiles.size(), 3u);
    EXPECT_EQ(image.tapeFiles[0], record);
    EXPECT_TRUE(image.tapeFiles[1].empty());
    EXPECT_EQ(image.tapeFiles[2], Bytes(127, 0xAA));  // no end-of-file record: still a file
    EXPECT_EQ(image.describe(), "cassette tape, 3 file(s)");
    EXPECT_EQ(image.sectorCount, 3u);  // padded to the three boot sectors
}

TEST(CasTest, OnlyWellFormedDataChunksAreRecords) {
    // A record chunk holds 132 bytes: two speed bytes of 0x55, the control byte, 128 data bytes
    // and the checksum. This one has the right size, but its second speed byte is spoiled.
    Bytes noSpeedBytes(132, 0x55);
    noSpeedBytes[1] = 0x54;
    // The other chunks fail by one byte of length or by type; types are compared with their case,
    // so "DATA" is not "data".
    const DiskImage image = loadCasBytes(CasBuilder()
                                             .chunk("data", Bytes(131, 0x55))
                                             .chunk("data", noSpeedBytes)
                                             .chunk("gap ", Bytes(10, 0))
                                             .chunk("DATA", Bytes(132, 0x55))
                                             .file(Bytes{1, 2, 3})
                                             .build());
    ASSERT_EQ(image.tapeFiles.size(), 1u);
    EXPECT_EQ(image.tapeFiles[0], (Bytes{1, 2, 3}));
    // Chunks of the record size are kept for the check, the one without speed bytes too.
    ASSERT_EQ(image.tapeRecords.size(), 3u);
    // The three kept are the chunk with the bad speed byte, the partial record with bytes 1, 2, 3
    // and the end-of-file record. Numbers start at 1 and count the spoiled one too, so the last is
    // number 3.
    EXPECT_FALSE(image.tapeRecords[0].markersOk);
    EXPECT_EQ(image.tapeRecords[2].number, 3u);
    EXPECT_EQ(image.tapeRecords[2].control, 0xFE);
    EXPECT_TRUE(image.tapeRecords[2].markersOk);
}

// The checksum adds each carry back in: records of $FF bytes carry on every byte.
TEST(CasTest, RecordsKeepWhetherTheirChecksumHolds) {
    const DiskImage image = loadCasBytes(CasBuilder()
                                             .record(0xFC, Bytes(128, 0xFF))
                                             .record(0xFC, Bytes(128, 0xFF), false)
                                             .record(0xFE, {})
                                             .record(0x12, Bytes(128, 0x80))
                                             .build());
    const std::vector<TapeRecord>& records = image.tapeRecords;
    ASSERT_EQ(records.size(), 4u);
    // For example 0xFF + 0xFF = 0x1FE, and adding the carry back gives 0xFF again; a plain 8-bit
    // sum would give 0xFE.
    EXPECT_TRUE(records[0].checksumOk);
    EXPECT_FALSE(records[1].checksumOk);
    EXPECT_EQ(records[2].file, 0u);  // it ends the first file
    EXPECT_EQ(records[3].file, 1u);
    EXPECT_EQ(records[3].control, 0x12);
    EXPECT_TRUE(records[3].checksumOk);
    // Both 0xFC records count, 2 * 128 = 256 bytes: a wrong checksum is noted in the record but
    // does not drop its data.
    EXPECT_EQ(image.tapeFiles.at(0).size(), 256u);  // the loader still takes the bad record
}

// A "pwmd" chunk holds a flag byte, the contents and a checksum byte, so two bytes are the least.
// The chunk with one byte is dropped, which leaves three blocks out of four.
TEST(CasTest, TurboBlocksKeepFlagContentsAndChecksum) {
    const Bytes first = patternBytes(600, 3);
    const DiskImage image = loadCasBytes(CasBuilder()
                                             .turboBlock(0x00, first)
                                             .turboBlock(0xFF, Bytes{9, 8}, false)
                                             .chunk("pwmd", Bytes{0x42})  // too short
                                             .chunk("pwmd", Bytes{0x42, 0x42})
                                             .build());
    ASSERT_EQ(image.turboBlocks.size(), 3u);
    EXPECT_EQ(image.turboBlocks[0].flag, 0x00);
    EXPECT_EQ(image.turboBlocks[0].contents, first);
    EXPECT_TRUE(image.turboBlocks[0].checksumOk);
    EXPECT_EQ(image.turboBlocks[1].flag, 0xFF);
    EXPECT_FALSE(image.turboBlocks[1].checksumOk);
    // With no contents the checksum covers the flag alone, so 0x42 followed by 0x42 holds.
    EXPECT_TRUE(image.turboBlocks[2].contents.empty());
    EXPECT_TRUE(image.turboBlocks[2].checksumOk);
    EXPECT_EQ(image.describe(), "cassette tape, 3 Turbo 2000 block(s)");
    EXPECT_EQ(image.sectorCount, 5u);  // 600 bytes padded to 640
    EXPECT_TRUE(std::equal(first.begin(), first.end(), image.data.begin()));

    const DiskImage mixed =
        loadCasBytes(CasBuilder().file(Bytes(10, 1)).turboBlock(0, Bytes(5, 2)).build());
    EXPECT_EQ(mixed.describe(), "cassette tape, 1 file(s), 1 Turbo 2000 block(s)");
    // When a tape has both kinds, the first file of records becomes the disk body (filled with 1),
    // not the turbo block (filled with 2).
    EXPECT_EQ(mixed.data[0], 1);
}

TEST(CasTest, TapesWithoutDataAreRefused) {
    EXPECT_EQ(loadError(CasBuilder().build()), "no data records in the CAS file");
    // A bare header is still recognised as a tape by its first four bytes, so the error is about
    // the missing data and not about the format.
    EXPECT_EQ(loadError(Bytes{'F', 'U', 'J', 'I', 0, 0, 0, 0}), "no data records in the CAS file");
}

TEST(CasTest, TruncatedChunkEndsTheTapeQuietly) {
    // Each record chunk takes 8 header bytes and 132 of data, 140 in all. The cuts run from 1 to
    // 131, so they stay inside the last chunk, the end-of-file record of the second file.
    const Bytes tape = CasBuilder().file(patternBytes(200)).file(patternBytes(50)).build();
    // Cut inside the last record of the second file: only the first file survives whole.
    for (std::size_t cut = 1; cut <= 140; cut += 13) {
        const DiskImage image = loadCasBytes(Bytes(tape.begin(), tape.end() - cut));
        // More than one file is allowed, because the partial record of the second file is still
        // whole and may count as a pending file.
        ASSERT_GE(image.tapeFiles.size(), 1u) << "cut " << cut;
        EXPECT_EQ(image.tapeFiles[0], patternBytes(200));
    }
    Bytes lying = CasBuilder().file(Bytes{1}).build();
    // The length field sits 4 bytes before the chunk's 132 data bytes. The false length reaches
    // past the end, so the record is lost, and the file comes from the pending partial record.
    putLe16(&lying[lying.size() - 132 - 4], 0xFFFF);  // the end-of-file record claims 64 KB
    const DiskImage image = loadCasBytes(lying);
    ASSERT_EQ(image.tapeFiles.size(), 1u);
    EXPECT_EQ(image.tapeFiles[0], Bytes{1});
}

TEST(CasTest, RandomDamageGivesATapeOrTheNoDataError) {
    const Bytes good = CasBuilder()
                           .file(patternBytes(300))
                           .turboPair(3, "GAME", 0x2000, 0x2000, patternBytes(40))
                           .build();
    std::mt19937 random(3);
    for (int round = 0; round < 500; ++round) {
        Bytes bytes = good;
        for (int hit = 0; hit < 4; ++hit) {
            // The first four bytes are spared, since without them the image would not be
            // recognised as a tape and would give some other error.
            bytes[4 + random() % (bytes.size() - 4)] = static_cast<std::uint8_t>(random());
        }
        const std::string error = loadError(bytes);
        EXPECT_TRUE(error == "no error" || error == "no data records in the CAS file") << error;
    }
}

TEST(CasTest, SavingIsRefused) {
    const DiskImage image = loadCasBytes(CasBuilder().file(Bytes{1}).build());
    // The directory does not exist, so this test cannot leave a file behind.
    EXPECT_THROW(image.save("/nonexistent/never.atr"), AtrError);
}

TEST(CasTest, CorpusTapesLoad) {
    const auto dir = test::corpusDirectory() / "cas";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "corpus not available";
    for (const char* name :
         {"fujinet_hello.cas", "fujinet_test_77blocks.cas", "bcm_xex.cas", "bcm_xex_osb.cas"}) {
        DiskImage image;
        image.loadFile(dir / name);
        EXPECT_EQ(image.sourceKind, ImageKind::Cas) << name;
        // tapeLength is the size of the whole file, headers included, not the amount of data on
        // the tape.
        EXPECT_EQ(image.tapeLength, std::filesystem::file_size(dir / name)) << name;
        EXPECT_FALSE(image.tapeFiles.empty()) << name;
        EXPECT_TRUE(image.turboBlocks.empty()) << name;
    }
}

}  // namespace
}  // namespace atr
