/*
 * Checks how the page of the NoDOS loader is picked from a program's occupied address ranges and
 * its recorded memory accesses. A requested page of 0 asks for an automatic choice, while another
 * number is checked and then taken or refused. Refusals come back as error texts through
 * pageError, and doubtful but usable choices append texts to the caller's warnings vector. Since
 * that vector only grows, a test that calls twice and counts the warnings clears it in between.
 */
#include "nodos/loader_page.h"

#include <gtest/gtest.h>

#include "support/error_of.h"

namespace atr {
namespace {

const std::vector<AddressRange> pageSix = {{0x0600, 0x06FF}};

// The last flag is duringLoad, so these accesses count against a page. The code address defaults
// to $3000, and tests pass another one where a warning must name the access it quotes.
MemoryAccess loadTimeWrite(std::uint32_t target, std::uint32_t code = 0x3000) {
    return {code, target, true, false, true};
}

// Gives the error text, or "no error" if the page is accepted. The warnings are dropped.
std::string pageError(std::uint32_t bytes, int requested,
                      const std::vector<AddressRange>& occupied) {
    std::vector<std::string> warnings;
    return test::errorOf(
        [&] { chooseLoaderPage(bytes, requested, occupied, {}, false, warnings); });
}

TEST(ChooseLoaderPage, TakesTheFirstFreePageThatFits) {
    std::vector<std::string> warnings;
    // Page 5 is the lowest page allowed. With 512 bytes it would run into the occupied page 6, so
    // the next start is page 7.
    EXPECT_EQ(chooseLoaderPage(256, 0, pageSix, {}, false, warnings), 5u);
    EXPECT_EQ(chooseLoaderPage(512, 0, pageSix, {}, false, warnings), 7u);
    // One occupied byte blocks its whole page: $0500 rules out page 5 and $2000 rules out page
    // $20. That leaves $21 as the first start for 384 bytes, which need two pages.
    const std::vector<AddressRange> low = {{0x0600, 0x06FF}, {0x0500, 0x0500}, {0x0700, 0x2000}};
    EXPECT_EQ(chooseLoaderPage(384, 0, low, {}, false, warnings), 0x21u);
    EXPECT_TRUE(warnings.empty());
}

TEST(ChooseLoaderPage, PrefersTheFewestLoadTimeAccessesAndWarns) {
    // Pages 5, 7 and $A0-$BF are free. Nothing touches the last group, yet page 7 with its one
    // access is expected, so an automatic choice does not move up there to avoid a warning.
    const std::vector<AddressRange> occupied = {{0x0600, 0x06FF}, {0x0800, 0x9FFF}};
    std::vector<MemoryAccess> accesses = {
        loadTimeWrite(0x0500, 0x3001),
        loadTimeWrite(0x05FF),                 // page 5: two
        loadTimeWrite(0x0710, 0x3002),         // page 7: one, first in the list
        {0x3003, 0x0500, true, false, false},  // after loading: does not count
    };
    std::vector<std::string> warnings;
    EXPECT_EQ(chooseLoaderPage(256, 0, occupied, accesses, false, warnings), 7u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "an INIT routine uses the area of the NoDOS loader $0700-$07FF (1 accesses, e.g. "
              "$0710 by the code at $3002): what it leaves there is lost when the loader is read "
              "back from the disk");

    // Page 7 now has two accesses like page 5, and the tie goes to the lower page. The access at
    // $01F0 is in no candidate page and gets a warning of its own.
    accesses.push_back(loadTimeWrite(0x0720));
    accesses.push_back(loadTimeWrite(0x01F0, 0x3004));
    warnings.clear();
    EXPECT_EQ(chooseLoaderPage(256, 0, occupied, accesses, true, warnings), 5u);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "an INIT routine or the intro uses the area of the NoDOS loader $0500-$05FF (2 "
              "accesses, e.g. $0500 by the code at $3001): what it leaves there is lost when the "
              "loader is read back from the disk");
    EXPECT_EQ(warnings[1],
              "an INIT routine uses the stack page $0100-$01FF (1 accesses, e.g. $01F0 by the "
              "code at $3004): the loader keeps its variables at the top of it");
}

TEST(ChooseLoaderPage, StoresThroughPointersItCannotFollowAreWarnedAbout) {
    // For a write through a pointer the target is the zero-page address of the pointer, here $CB,
    // not the place written to.
    MemoryAccess unfollowed = loadTimeWrite(0x00CB, 0x3010);
    unfollowed.unknownTarget = true;
    MemoryAccess afterLoading = unfollowed;
    afterLoading.duringLoad = false;
    std::vector<std::string> warnings;
    // The pointer's own address says nothing about the area: page 5 stays the choice.
    EXPECT_EQ(
        chooseLoaderPage(256, 0, pageSix, {unfollowed, unfollowed, afterLoading}, false, warnings),
        5u);
    // Both load-time writes are merged into one warning with a count of 2. The third, after
    // loading, is left out.
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "an INIT routine writes through a pointer the analysis cannot follow "
                            "(2 writes, e.g. through $CB by the code at $3010): if it points into "
                            "the NoDOS loader $0500-$05FF, what it leaves there is lost when the "
                            "loader is read back from the disk"});
}

TEST(ChooseLoaderPage, RequestedPagesAreCheckedAndMayLieInBasicOrTheScreen) {
    std::vector<std::string> warnings;
    // A single page at $BF ends exactly at $BFFF, the last address allowed. It lies in both the
    // BASIC area and the screen memory, hence two warnings.
    EXPECT_EQ(chooseLoaderPage(256, 0xBF, pageSix, {}, false, warnings), 0xBFu);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "the loader $BF00-$BFFF lies where BASIC is ($A000-$BFFF): the disk boots only with "
              "BASIC off (OPTION held on an XL/XE) or on a 400/800 without a cartridge");
    EXPECT_EQ(warnings[1],
              "the loader $BF00-$BFFF lies in the screen memory of a 48 KB machine ($BC20-$BFFF): "
              "the Loading text, the spinner or the picture overwrite it");
    warnings.clear();
    // Only the second page reaches into BASIC's area, and that is enough for the warning. One page
    // lower, the loader ends at $9FFF and nothing is reported.
    chooseLoaderPage(512, 0x9F, pageSix, {}, false, warnings);  // $9F00-$A0FF
    EXPECT_EQ(warnings.size(), 1u);
    warnings.clear();
    chooseLoaderPage(512, 0x9E, pageSix, {}, false, warnings);  // $9E00-$9FFF
    EXPECT_TRUE(warnings.empty());
    // The highest start depends on the size: two pages from $BF would end at $C0FF, so the limit
    // in the text drops to $BE.
    EXPECT_EQ(pageError(512, 0xBF, pageSix),
              "the page $BF cannot be used for the loader (the file loads data there, or it is "
              "outside $05-$BE)");
    EXPECT_EQ(pageError(256, 6, pageSix),
              "the page $06 cannot be used for the loader (the file loads data there, or it is "
              "outside $05-$BF)");
}

TEST(ChooseLoaderPage, FailsWhenNoPageIsFree) {
    // Covers every page from $05 to $BF, so neither size finds a place and the text names how many
    // pages were needed.
    const std::vector<AddressRange> full = {{0x0500, 0xBFFF}};
    EXPECT_EQ(pageError(256, 0, full), "no page is free for the NoDOS loader");
    EXPECT_EQ(pageError(512, 0, full), "no two pages are free for the NoDOS loader");
}

}  // namespace
}  // namespace atr
