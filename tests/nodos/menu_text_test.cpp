/*
 * Takes menu text from raw UTF-8 bytes to Atari screen codes and checks what comes out at each
 * stage. convertMenuText makes lines and reports replaced characters through a flag, splitMenuText
 * cuts those lines into intro and titles, and menuScreen lays both out as 24 rows of 40 bytes. The
 * name functions supply an intro or a title where the user gave none. Expected screens are written
 * as byte values, so a change of layout shows up here.
 */
#include "nodos/menu_text.h"

#include <gtest/gtest.h>

#include "support/error_of.h"

namespace atr::test {
namespace {

using Lines = std::vector<std::string>;

TEST(MenuText, ConversionToAtariLines) {
    const struct {
        const char* name;
        std::string text;
        Lines lines;
        // True when a character had to become ?. Losing an accent does not count.
        bool unknown;
    } cases[] = {
        {"plain lines", "Games\n---\nPacman\n", {"Games", "---", "Pacman"}, false},
        {"byte-order mark and CR LF", "\xEF\xBB\xBFOne\r\nTwo\r\n", {"One", "Two"}, false},
        {"tab becomes a blank", "a\tb", {"a b"}, false},
        {"accented letters lose their accent",
         "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88",
         {"Zlutoucky kun"},
         false},
        {"other characters become ?", "\xE2\x82\xAC 5 \xE2\x99\xA5", {"? 5 ?"}, true},
        {"invalid UTF-8 gives ?",
         "a\xFF"
         "b\xC3",
         {"a?b?"},
         true},
        {"a cut sequence keeps the next character",
         "\xE2\x82"
         "x",
         {"?x"},
         true},
        {"control characters become ?", "a\x01", {"a?"}, true},
        {"trailing blanks and empty lines are dropped",
         "A  \n\n B \n  \n\n",
         {"A", "", " B"},
         false},
        {"nothing but blank lines", " \n\n", {}, false},
    };
    for (const auto& c : cases) {
        // Starts false for each case, so a true from the case before cannot leak in.
        bool unknown = false;
        EXPECT_EQ(convertMenuText(c.text, unknown), c.lines) << c.name;
        EXPECT_EQ(unknown, c.unknown) << c.name;
    }
}

TEST(MenuText, TheFirstSeparatorLineSplitsIntroFromTitles) {
    const struct {
        Lines lines;
        Lines intro;
        Lines titles;
    } cases[] = {
        {{"Intro", "", "---", "A", "---"}, {"Intro", ""}, {"A", "---"}},
        {{"No", "separator"}, {"No", "separator"}, {}},
        {{" ---", "A"}, {" ---", "A"}, {}},  // a blank in front: no separator
        {{"---", "", "B"}, {}, {"", "B"}},
    };
    // The separator itself lands in neither list, and a second "---" is an ordinary title. Without
    // a separator everything is intro.
    for (const auto& c : cases) {
        const MenuText text = splitMenuText(c.lines);
        EXPECT_EQ(text.introLines, c.intro);
        EXPECT_EQ(text.titles, c.titles);
    }
    bool unknown = false;  // trailing blanks go before the split
    EXPECT_EQ(splitMenuText(convertMenuText("Hi\n---   \nA", unknown)).titles, Lines{"A"});
}

TEST(MenuText, NamesStandInForMissingTextAndTitles) {
    // Centred in 40 columns, rounding down: (40 - 5) / 2 = 17 blanks in front of GAMES.
    EXPECT_EQ(imageNameIntro("games.atr"), std::string(17, ' ') + "GAMES");
    // The intro stops at the first dot, while titleFromFileName below cuts just the last
    // extension.
    EXPECT_EQ(imageNameIntro("my.best.games.atr"), std::string(19, ' ') + "MY");
    EXPECT_EQ(imageNameIntro("h\xC3\xA1j.atr"), std::string(18, ' ') + "HAJ");
    EXPECT_EQ(imageNameIntro(std::string(50, 'x')), std::string(40, 'X'));
    EXPECT_EQ(titleFromFileName("river.raid.xex", "RIVERRAI.XEX"), "river.raid");
    EXPECT_EQ(titleFromFileName(std::string(40, 'a') + ".xex", "A.XEX"), std::string(35, 'a'));
    // A name that is blank without its extension falls back to the second argument.
    EXPECT_EQ(titleFromFileName("   .xex", "PROGRAM.XEX"), "PROGRAM.XEX");
}

TEST(MenuText, TheScreenHasTheIntroAnEmptyRowAndOneRowPerProgram) {
    const Bytes screen =
        menuScreen({"Hi!"}, {"One", "Two", "3", "4", "5", "6", "7", "8", "9", "Ten"});
    ASSERT_EQ(screen.size(), 960u);
    // Screen codes, not ATASCII: H goes from $48 to $28 and ! from $21 to $01, while the
    // lower-case i stays $69.
    EXPECT_EQ(Bytes(screen.begin(), screen.begin() + 4), (Bytes{0x28, 0x69, 0x01, 0x00}));
    EXPECT_EQ(Bytes(screen.begin() + 40, screen.begin() + 80), Bytes(40, 0));
    EXPECT_EQ(Bytes(screen.begin() + 80, screen.begin() + 88),
              (Bytes{0, 0, 0x11 | 0x80, 0, 0, 0x2F, 0x6E, 0x65}));  // "  1  One"
    // One intro row, one empty row and nine programs come first, so program 10 is in row 11.
    EXPECT_EQ(screen[11 * 40 + 2], 0x10 | 0x80);                    // key 0 for program 10
    EXPECT_EQ(Bytes(screen.begin() + 12 * 40, screen.end()), Bytes(12 * 40, 0));
    // With no intro the empty row goes too, and the first key is in row 0.
    const Bytes noIntro = menuScreen({}, {"A"});
    EXPECT_EQ(noIntro[2], 0x11 | 0x80);
}

TEST(MenuText, WhatDoesNotFitOnTheScreenIsAnError) {
    const auto menuError = [](const Lines& intro, const Lines& titles) {
        return errorOf([&] { menuScreen(intro, titles); });
    };
    const Lines tenTitles(10, "Game");
    EXPECT_EQ(menuError(Lines(13, "x"), tenTitles), "no error");  // 13 + 1 + 10 = 24 rows
    // 23 intro rows, the empty row and one program make 25.
    EXPECT_EQ(menuError(Lines(23, "x"), {"Game"}),
              "the menu has 25 lines, the screen 24 (the intro text, an empty line and one line "
              "for each program)");
    // Both are at their limit: the key takes 5 columns, which leaves 35 of 40 for the title.
    EXPECT_EQ(menuError({std::string(40, 'x')}, {std::string(35, 'y')}), "no error");
    EXPECT_EQ(
        menuError({"ok", std::string(41, 'x')}, {"A"}),
        "a line of the menu text is longer than 40 characters: \"" + std::string(41, 'x') + "\"");
    EXPECT_EQ(menuError({}, {std::string(36, 'y')}),
              "the title \"" + std::string(36, 'y') + "\" is longer than 35 characters");
}

}  // namespace
}  // namespace atr::test
