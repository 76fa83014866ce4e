/*
 * Feeds item lists to parseNoDosItems and checks the options that come back. A list is read from
 * left to right into one set of options that starts from the defaults, so a later size replaces an
 * earlier one. Items that cannot be read, or whose numbers are out of range, throw AtrError
 * instead of falling back to a default.
 */
#include <gtest/gtest.h>

#include "app/commands.h"

namespace atr {
namespace {

// Stands for a command given with a value; hasValue is set even when the text is empty.
NoDosOptions parse(const std::string& value) {
    return parseNoDosItems(Command{.name = "x", .value = value, .hasValue = true});
}

TEST(NoDosItems, DefaultsWithoutValue) {
    const NoDosOptions options = parseNoDosItems(Command{.name = "x"});
    EXPECT_EQ(options.loaderPage, 0);
    EXPECT_TRUE(options.showLoading);
    EXPECT_TRUE(options.flash);
    EXPECT_FALSE(options.pack);
    EXPECT_EQ(options.sectors, 0);
    EXPECT_FALSE(options.intro);
    EXPECT_FALSE(options.highSpeed);
    EXPECT_TRUE(options.screenFile.empty());
}

TEST(NoDosItems, ItemsIgnoreCaseAndApplyInOrder) {
    const NoDosOptions quietEd = parse("QUIET,ED");
    EXPECT_FALSE(quietEd.showLoading);
    EXPECT_FALSE(quietEd.flash);
    EXPECT_EQ(quietEd.sectors, 1040);
    // The last size wins: sd is overridden by ed, which gives 1040. The next lines show that a
    // semicolon separates items too, that a space before a number is accepted and that empty items
    // are skipped.
    EXPECT_EQ(parse("sd,ed").sectors, 1040);
    EXPECT_EQ(parse("ed;big").sectors, -1);
    EXPECT_EQ(parse("big,sectors= 2000").sectors, 2000);
    EXPECT_TRUE(parse(",,pack").pack);
    // Pages are hexadecimal, with or without 0x.
    EXPECT_EQ(parse("0x07").loaderPage, 7);
    EXPECT_EQ(parse("BF").loaderPage, 0xBF);
    EXPECT_EQ(parse("05").loaderPage, 5);
    const NoDosOptions mixed = parse("noload,hs,intro,Screen=Pic.TXT");
    EXPECT_FALSE(mixed.showLoading);
    EXPECT_TRUE(mixed.flash);
    EXPECT_TRUE(mixed.highSpeed);
    EXPECT_TRUE(mixed.intro);
    // Item names ignore case, but the file name keeps the case it was typed in.
    EXPECT_EQ(mixed.screenFile, "Pic.TXT");
    EXPECT_FALSE(parse("noflash").flash);
}

TEST(NoDosItems, BadPagesAndSizesFail) {
    // The page limits sit right beside accepted values: 4 fails where 05 passes, c0 fails where BF
    // passes. Page 0 is the default but cannot be asked for.
    for (const char* bad : {"c0", "4", "0", "-7", "7g", "screen=", "sectors=2", "sectors=-5",
                            "sectors=70000", "sectors=1e3"}) {
        EXPECT_THROW(parse(bad), AtrError) << bad;
    }
}

}  // namespace
}  // namespace atr
