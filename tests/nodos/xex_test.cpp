/*
 * Checks how a binary load file is split into segments, which run address results, and which
 * segments the NoDOS loader cannot accept. Damaged files are written out byte by byte and compared
 * by exact error text, while valid ones come from XexBuilder. The stack page check is a separate
 * step on an already parsed file, so parsing alone does not refuse such a segment.
 */
#include "nodos/xex.h"

#include <gtest/gtest.h>

#include "fs/atr_error.h"
#include "support/error_of.h"
#include "support/xex_builder.h"

namespace atr {
namespace {

using test::errorOf;
using test::XexBuilder;

TEST(ParseXex, RefusesFilesThatAreNoXexOrAreCutShort) {
    // Five bytes are too few even with the marker, while six bytes of markers pass as a XEX and
    // then lack a header. An end below the start is refused like missing data: $2000-$2002 needs
    // three bytes and has two.
    const struct {
        Bytes bytes;
        const char* message;
    } cases[] = {
        {{0xFF, 0xFF, 0x00, 0x20, 0x00}, "game.xex is not a binary load file (XEX)"},
        {{0x00, 0x20, 0x00, 0x20, 0x00, 0x01}, "game.xex is not a binary load file (XEX)"},
        {{0xFF, 0xFF, 0x00, 0x20, 0x00, 0x20, 0x01, 0x00, 0x30},
         "XEX is truncated (segment header)"},
        {{0xFF, 0xFF, 0x00, 0x20, 0xFF, 0x1F, 0x00, 0x00},
         "XEX is truncated or damaged (segment $2000-$1FFF)"},
        {{0xFF, 0xFF, 0x00, 0x20, 0x02, 0x20, 0x01, 0x02},
         "XEX is truncated or damaged (segment $2000-$2002)"},
        {{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01},
         "XEX segment starts at $0000, the NoDOS loader uses that as the end mark"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "XEX is truncated (segment header)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { parseXex(c.bytes, "game.xex"); }), c.message);
}

TEST(ParseXex, AcceptsMarkersAnywhereAndRecordsSegments) {
    const Bytes bytes = XexBuilder()
                            .segment(0x2000, {1, 2, 3})
                            .marker()
                            .marker()
                            .segment(0x3000, {4})
                            .marker()
                            .bytes();
    const XexFile file = parseXex(bytes, "x");
    ASSERT_EQ(file.segments.size(), 2u);
    EXPECT_EQ(file.segments[0].start, 0x2000u);
    EXPECT_EQ(file.segments[0].end, 0x2002u);
    // The marker takes 2 bytes and the start and end addresses 4, so data begins at 6.
    EXPECT_EQ(file.segments[0].dataOffset, 6u);
    EXPECT_EQ(file.segments[1].start, 0x3000u);
    // Data ends at 6 + 3 = 9, two markers lead to 13, and the next header to 17.
    EXPECT_EQ(file.segments[1].dataOffset, 17u);
    EXPECT_EQ(file.bytes, bytes);
}

TEST(ParseXex, RunAddressComesFromTheLastSegmentThatSetsBothBytes) {
    const XexFile withRun =
        parseXex(XexBuilder().segment(0x2000, {0}).run(0x2345).run(0x3456).bytes(), "x");
    EXPECT_TRUE(withRun.hasRun);
    EXPECT_EQ(withRun.runAddress, 0x3456u);
    EXPECT_EQ(withRun.firstStart, 0x2000u);

    // Only $02E0 is loaded, half of the run vector, so the start of the first segment serves
    // instead.
    const XexFile oneByte =
        parseXex(XexBuilder().segment(0x4000, {0}).segment(0x02E0, {0x55}).bytes(), "x");
    EXPECT_FALSE(oneByte.hasRun);
    EXPECT_EQ(oneByte.runAddress, 0x4000u);

    // From $02DF on, $34 lands at $02E0 and $12 at $02E1, low byte first: $1234.
    const XexFile wide = parseXex(XexBuilder().segment(0x02DF, {9, 0x34, 0x12, 7}).bytes(), "x");
    EXPECT_TRUE(wide.hasRun);
    EXPECT_EQ(wide.runAddress, 0x1234u);
}

TEST(StackPageRule, RefusesSegmentsTouchingPageOne) {
    // 129 bytes from $0080 end at $0100, one byte into the stack page.
    const XexFile touching = parseXex(XexBuilder().segment(0x0080, Bytes(129, 0)).bytes(), "x");
    EXPECT_EQ(errorOf([&] { checkStackPage(touching, "b.xex"); }),
              "XEX segment $0080-$0100 overlaps the stack page ($0100-$01FF) the NoDOS "
              "loader uses (b.xex)");
    // The last byte of the page counts too, while $0200 below is already free.
    const XexFile top = parseXex(XexBuilder().segment(0x01FF, {0}).bytes(), "x");
    EXPECT_THROW(checkStackPage(top, ""), AtrError);
    const XexFile pageTwo = parseXex(XexBuilder().segment(0x0200, Bytes(256, 0)).bytes(), "x");
    EXPECT_NO_THROW(checkStackPage(pageTwo, ""));
}

}  // namespace
}  // namespace atr
