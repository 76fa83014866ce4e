// What a check finds in the image itself: copy protection is noted, tape blocks whose checksum
// fails are problems.
#include <gtest/gtest.h>

#include "fs/consistency.h"
#include "support/cas_builder.h"
#include "support/pattern_bytes.h"

namespace atr::test {
namespace {

// A tally of flaws and a failing tape checksum take different paths: the first gives a note, the
// second a problem. Checking the size before indexing keeps a missing finding from reading past
// the vector.
TEST(ImageFindings, ProtectionIsNotedAndBadTapeBlocksAreProblems) {
    DiskImage protectedDisk;
    // Only the totals are set and the per-sector list stays empty, so both counts are folded into
    // one note; 2 and 1 reappear in its text.
    protectedDisk.protection.flawedSectors = 2;
    protectedDisk.protection.extraCopies = 1;
    const std::vector<Finding> notes = imageFindings(protectedDisk);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].note);
    EXPECT_EQ(notes[0].message,
              "the image records copy protection an ATR cannot hold: 2 sector(s) with read "
              "errors, 1 duplicate sector(s)");

    DiskImage tape;
    // The trailing false gives the second block a wrong checksum. The first block is good and
    // yields nothing, yet it is counted, so the message names block 2.
    tape.loadBytes(CasBuilder()
                       .turboBlock(0x00, patternBytes(300, 1))
                       .turboBlock(0xFF, Bytes{9, 8}, false)
                       .build(),
                   "t.cas");
    const std::vector<Finding> problems = imageFindings(tape);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_FALSE(problems[0].note);
    EXPECT_EQ(problems[0].kind, "bad-block");
    EXPECT_EQ(problems[0].message, "turbo block 2 fails its checksum");
    // An image with neither protection nor tape data has to yield an empty list.
    EXPECT_TRUE(imageFindings(DiskImage{}).empty());
}

struct Expected {
    std::string kind;
    std::string place;
    std::string message;
    bool note;
};

// Findings are matched by position, so their order matters too. A size mismatch ends only this
// helper, not the calling test, and keeps the loop within both vectors; the streamed index tells
// which finding differs.
void expectFindings(const std::vector<Finding>& findings, const std::vector<Expected>& expected) {
    ASSERT_EQ(findings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(findings[i].kind, expected[i].kind) << i;
        EXPECT_EQ(findings[i].place, expected[i].place) << i;
        EXPECT_EQ(findings[i].message, expected[i].message) << i;
        EXPECT_EQ(findings[i].note, expected[i].note) << i;
    }
}

// Each odd sector of a protected disk is a note of its own; runs of missing sectors are one.
// Only a sector whose data lies outside the file is damage.
TEST(ImageFindings, OddSectorsOfAProtectedDiskAreNotedOneByOne) {
    DiskImage disk;
    // Each entry holds a sector number, one status per recorded copy, and the zero-based copy the
    // image holds: 1 for sector 5 reads "copy 2". With -1 no copy is held: an empty status list
    // means not recorded, while sector 6 has a status but no data.
    disk.protection.sectors = {
        {3, {sector_flaw::crcError | sector_flaw::deletedData}, 0},
        {4, {0x80 | sector_flaw::weakData}, 0},
        {5, {sector_flaw::recordNotFound, 0, sector_flaw::lostData}, 1},
        {6, {0}, -1},
        {7, {}, -1},
        {10, {}, -1},
        {11, {}, -1},
        {12, {}, -1},
    };
    // Eight entries give six findings. Sectors 10, 11 and 12 merge as they are consecutive, while
    // 7 stays alone because 8 and 9 are not listed. Status bits without a name are printed in hex
    // after the named ones, as $80 is for sector 4.
    expectFindings(
        imageFindings(disk),
        {{"sector-error", "sector 3",
          "sector 3 is recorded with an error status (CRC error, deleted data)", true},
         {"sector-error", "sector 4",
          "sector 4 is recorded with an error status (weak data, "
          "status $80)",
          true},
         {"duplicate-sector", "sector 5",
          "sector 5 is recorded 3 times (record not found; good; lost data): the ATR holds "
          "copy 2",
          true},
         {"sector-error", "sector 6",
          "sector 6 is recorded: its data lies outside the file, the ATR holds zeros", false},
         {"missing-sector", "sector 7", "sector 7 is not recorded: the ATR holds zeros there",
          true},
         {"missing-sector", "sectors 10-12",
          "sectors 10-12 are not recorded: the ATR holds zeros there", true}});
}

// Records are numbered among the chunks of the record size, and named by the file they are in.
TEST(ImageFindings, TapeRecordsWithoutSpeedBytesOrWithBadControlOrChecksumAreProblems) {
    // 132 bytes is the size of a whole record: two speed bytes, a control byte, 128 data bytes and
    // a checksum. Being all zero, the chunk has the right size but not the $55 $55 start.
    Bytes noSpeedBytes(132, 0);
    DiskImage tape;
    tape.loadBytes(CasBuilder()
                       .record(0xFC, patternBytes(128, 1))
                       .record(0xFC, patternBytes(128, 2), false)
                       .record(0x00, patternBytes(128, 3), false)
                       .record(0xFE, {})
                       .chunk("data", noSpeedBytes)
                       .build(),
                   "t.cas");
    // Records 1 and 4 are sound and give nothing but still take a number. Record 3 is wrong twice
    // and gives two findings, control byte first.
    expectFindings(
        imageFindings(tape),
        {{"bad-block", "record 2", "tape record 2 (in TAPE1.BIN) fails its checksum", false},
         {"bad-record", "record 3",
          "tape record 3 (in TAPE1.BIN) has the control byte $00, not $FC, $FA or "
          "$FE",
          false},
         {"bad-block", "record 3", "tape record 3 (in TAPE1.BIN) fails its checksum", false},
         {"bad-record", "record 5", "tape record 5 lacks the speed bytes $55 $55: it was skipped",
          false}});
}

}  // namespace
}  // namespace atr::test
