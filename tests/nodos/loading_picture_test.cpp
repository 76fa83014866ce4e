/*
 * Checks the conversion of a picture file into the 960 screen codes of a 40 by 24 screen, and the
 * search for the spinner and the progress bar in it. A file of exactly 960 bytes is taken cell by
 * cell. Other files are read as lines of text, in UTF-8 if the whole file is valid and otherwise
 * as ATASCII bytes. The last test covers the form in which the screen goes to the disk.
 */
#include "nodos/loading_picture.h"

#include <gtest/gtest.h>

#include "support/error_of.h"

namespace atr::test {
namespace {

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::string pictureError(const std::string& text) {
    return errorOf([&] { convertPicture(bytesOf(text), "pic.txt"); });
}

TEST(LoadingPicture, TextPicturesInUtf8AndInAtascii) {
    // Screen codes follow from ATASCII with bit 7 kept: $20-$5F go down by $20, $00-$1F go up by
    // $40, and $60-$7F stay. So "H" $48 becomes $28, and $96 becomes $D6. One stray $FF turns the
    // whole text into ATASCII, which is why some cases end with it. The literal with $9B is split
    // because "d" would be read as another hex digit of the escape.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::pair<int, std::uint8_t>> cells;  // position, screen code
        int spinner;
        bool unknown;
    } cases[] = {
        {"plain text", "Hi\n  |", {{0, 0x28}, {1, 0x69}, {2, 0x00}, {42, 0x7C}}, 42, false},
        {"full block is an inverse blank", "\xE2\x96\x88", {{0, 0x80}}, -1, false},
        {"byte-order mark skipped", "\xEF\xBB\xBF\xE2\x94\x80", {{0, 0x52}}, -1, false},  // ─
        {"a letter without its accent", "\xC3\xA9", {{0, 0x65}}, -1, false},
        {"unknown characters become ?", "\xE2\x82\xAC", {{0, 0x1F}}, -1, true},
        {"invalid UTF-8: each byte is ATASCII",
         "\xE2\x96\x88\xFF",
         {{0, 0xE2}, {1, 0xD6}, {2, 0xC8}, {3, 0xFF}},
         -1,
         false},
        {"a box bar is a spinner", "\xE2\x94\x82", {{0, 0x7C}}, 0, false},
        {"CR LF, CR and the ATASCII end of line",
         "a\r\nb\rc\x9B"
         "d\xFF",
         {{0, 0x61}, {40, 0x62}, {80, 0x63}, {120, 0x64}},
         -1,
         false},
        {"a tab stays ATASCII in the 8-bit form", "\t\xFF", {{0, 0x49}}, -1, false},
        {"a tab is a blank in UTF-8", "\t\xC3\xA9", {{0, 0x00}, {1, 0x65}}, -1, false},
    };
    for (const auto& c : cases) {
        const LoadingPicture picture = convertPicture(bytesOf(c.text), "pic.txt");
        ASSERT_EQ(picture.screen.size(), 960u) << c.name;
        for (const auto& [position, code] : c.cells)
            EXPECT_EQ(picture.screen[position], code) << c.name << " at " << position;
        // Cells the text does not reach are blanks, down to the last one.
        EXPECT_EQ(picture.screen[959], 0x00) << c.name;
        // -1 stands for no spinner, as 0 is a valid cell.
        EXPECT_EQ(picture.spinnerPosition, c.spinner) << c.name;
        EXPECT_EQ(picture.unknownCharacters, c.unknown) << c.name;
    }
}

TEST(LoadingPicture, A960ByteFileIsTakenAsItIs) {
    Bytes file(960, 'x');
    // In this form line ends are characters like others: $0A becomes $4A and $9B becomes $DB.
    file[0] = '\n';
    file[5] = '\r';
    file[100] = 0x7C;
    file[300] = 0x7C;
    file[959] = 0x9B;
    const LoadingPicture picture = convertPicture(file, "pic.scr");
    EXPECT_EQ(picture.screen[0], 0x4A);
    EXPECT_EQ(picture.screen[5], 0x4D);
    EXPECT_EQ(picture.screen[1], 0x78);
    EXPECT_EQ(picture.screen[959], 0xDB);
    // Of two bar characters the first is the spinner.
    EXPECT_EQ(picture.spinnerPosition, 100);
}

TEST(LoadingPicture, LinesAndRowsMustFit) {
    std::string rows24;
    for (int i = 0; i < 24; ++i)
        rows24 += std::string(40, 'x') + "\n";
    // 24 rows of 41 bytes make 984, so this is read as text, and the final line end does not open
    // a 25th row.
    EXPECT_EQ(pictureError(rows24), "no error");
    EXPECT_EQ(pictureError(rows24 + "\n\n"), "no error");  // empty lines beyond are no characters
    EXPECT_EQ(pictureError(rows24 + "y"),
              "-x=screen: pic.txt has more than 24 lines (or is not 960 bytes)");
    EXPECT_EQ(pictureError("ok\n" + std::string(41, 'x')),
              "-x=screen: line 2 of pic.txt is longer than 40 characters");
    // The lone lead bytes make the text invalid UTF-8, so the block character counts as three
    // cells: 20 + 3 + 20 = 43.
    EXPECT_EQ(pictureError(std::string(20, '\xE2') + "\xE2\x96\x88" + std::string(20, 'x')),
              "-x=screen: line 1 of pic.txt is longer than 40 characters");
}

TEST(LoadingPicture, TheBarIsTheFirstBracketPairWithOnlyBlanksInside) {
    // The position is the first blank behind the bracket. In the second case "[]" has no blank and
    // "[ x ]" holds a letter, so the pair at 10 and 14 gives position 11 and length 3.
    const struct {
        std::string text;
        int position;
        int length;
    } cases[] = {
        {"[ ]", 1, 1},
        {"[]  [ x ] [   ]", 11, 3},
        {std::string(38, 'x') + "[ \n]  [  ]", 44, 2},  // a bar ends on its own row
        {std::string(38, 'x') + "[ ", -1, 0},
        {"[  ", -1, 0},
        {"\xDB   ]", -1, 0},  // inverse "[" in the 8-bit form
        {"no bar", -1, 0},
    };
    for (const auto& c : cases) {
        const LoadingPicture picture = convertPicture(bytesOf(c.text), "pic.txt");
        EXPECT_EQ(picture.barPosition, c.position) << c.text;
        EXPECT_EQ(picture.barLength, c.length) << c.text;
    }
}

TEST(LoadingPicture, SectorsHoldThePictureAndItsSignature) {
    // The input is already in screen codes and is copied unchanged: 960 bytes, 12 of signature and
    // 52 zeros fill 8 sectors of 128.
    const Bytes sectors = pictureSectorBytes(Bytes(960, 0x41));
    ASSERT_EQ(sectors.size(), 1024u);
    EXPECT_EQ(sectors[959], 0x41);
    EXPECT_EQ(std::string(sectors.begin() + 960, sectors.begin() + 972), "NoDOS screen");
    EXPECT_EQ(Bytes(sectors.begin() + 972, sectors.end()), Bytes(52, 0));
}

}  // namespace
}  // namespace atr::test
