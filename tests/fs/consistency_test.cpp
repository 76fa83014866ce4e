// What a check finds in the image itself: copy protection is noted, tape blocks whose checksum
// fails are problems.
#include <gtest/gtest.h>

#include "fs/consistency.h"
#include "support/cas_builder.h"
#include "support/pattern_bytes.h"

namespace atr::test {
namespace {

TEST(ImageFindings, ProtectionIsNotedAndBadTapeBlocksAreProblems) {
    DiskImage protectedDisk;
    protectedDisk.protection.flawedSectors = 2;
    protectedDisk.protection.extraCopies = 1;
    const std::vector<Finding> notes = imageFindings(protectedDisk);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].note);
    EXPECT_EQ(notes[0].message,
              "the image records copy protection an ATR cannot hold: 2 sector(s) with read "
              "errors, 1 duplicate sector(s)");

    DiskImage tape;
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
    EXPECT_TRUE(imageFindings(DiskImage{}).empty());
}

}  // namespace
}  // namespace atr::test
