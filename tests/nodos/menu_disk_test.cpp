/*
 * Builds menu disks from small generated programs and checks them without booting: the sectors,
 * names, titles and warnings in the report are compared with fixed values and with bytes read back
 * from the image. menuStreamOf() finds the menu program inside its stream, so that its tables and
 * its screen can be read at fixed offsets. Input that must be refused is checked by the exact
 * error text. The disks are laid out as boot sectors, an optional picture, the menu stream, then
 * the programs one after another.
 */
#include "nodos/menu_disk.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "nodos/loader_resource.h"
#include "nodos/menu_program.h"
#include "nodos/nodos_disk_fixture.h"
#include "resources/menu.h"
#include "support/pattern_bytes.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

Bytes program(std::uint16_t start, std::size_t size, std::uint8_t seed) {
    return XexBuilder().segment(start, patternBytes(size, seed)).run(start).bytes();
}

// The menu stream and where the menu program lies in it.
struct MenuStreamView {
    Bytes stream;
    // Offset of the menu's first byte in memory ($0700), behind the segment header.
    std::size_t menu = 0;
};

MenuStreamView menuStreamOf(const BuiltDisk& disk) {
    const NoDosReport& report = disk.report;
    MenuStreamView view;
    // Whole sectors are read, so the bytes can go on past the end of the stream in the last one.
    view.stream = sectorBytes(disk.image, report.menuFirstSector,
                              report.menuLastSector - report.menuFirstSector + 1);
    // The menu's segment carries its own $FF $FF mark before the load address $0700. The RUN
    // segment at the front of the stream also holds 00 07, but as data behind E1 02, so the search
    // does not stop there.
    const Bytes header = {0xFF, 0xFF, 0x00, 0x07};
    const auto found =
        std::search(view.stream.begin(), view.stream.end(), header.begin(), header.end());
    // Skips the mark, the start address and the end address, two bytes each.
    view.menu = static_cast<std::size_t>(found - view.stream.begin()) + 6;
    return view;
}

bool contains(const Bytes& bytes, const Bytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

TEST(MenuDisk, TwoProgramsWithoutMenuTextAreNamedAfterTheirFiles) {
    const BuiltDisk disk = buildDisk(DiskFiles{
        {{"river raid.xex", program(0x2000, 3000, 1)}, {"dig/dug.com", program(0x3000, 500, 2)}},
        "",
        {}});
    const NoDosReport& report = disk.report;
    ASSERT_EQ(report.programs.size(), 2u);
    // The Atari name drops the space, goes to upper case and is cut to eight characters; the title
    // keeps the file name as written, without folder and extension.
    EXPECT_EQ(report.programs[0].name, "RIVERRAI.XEX");
    EXPECT_EQ(report.programs[0].title, "river raid");
    EXPECT_EQ(report.programs[1].name, "DUG.COM");
    EXPECT_EQ(report.programs[1].title, "dug");
    EXPECT_FALSE(report.hasIntro);
    EXPECT_TRUE(report.warnings.empty());
    // The boot sectors are 1-3, so what the loader reads starts at 4.
    EXPECT_EQ(report.menuFirstSector, 4u);
    // Rounds up to whole sectors of 128 bytes: 300 bytes would take (300 + 127) / 128 = 3 sectors,
    // 4 to 6.
    EXPECT_EQ(report.menuLastSector, 3 + (report.menuStreamBytes + 127) / 128);
    EXPECT_EQ(report.programs[0].firstSector, report.menuLastSector + 1);
    EXPECT_EQ(report.programs[1].firstSector, report.programs[0].lastSector + 1);
    EXPECT_EQ(report.lastUsedSector, report.programs[1].lastSector);
    EXPECT_EQ(report.sectorsAfterBoot, report.lastUsedSector - 3);
    EXPECT_EQ(report.totalSectors, 720u);
    EXPECT_EQ(report.xexBytes, report.programs[0].xexBytes);

    const MenuStreamView view = menuStreamOf(disk);
    const LoaderInfo loader = readLoaderInfo(loaderResource(245));
    const std::uint32_t loaderFirst = report.loaderPage * 256;
    // The range includes its last byte, hence the - 1. It has to be the loader's real place on
    // this disk, as the expected segments are made for it.
    const Bytes basicOff = basicOffSegments({loaderFirst, loaderFirst + loader.workingBytes() - 1});
    // The stream opens with a segment for $02E0-$02E1 that sets the RUN address to $0700, the
    // start of the menu; the BASIC-off segments follow directly.
    EXPECT_EQ(Bytes(view.stream.begin(), view.stream.begin() + 8),
              (Bytes{0xFF, 0xFF, 0xE0, 0x02, 0xE1, 0x02, 0x00, 0x07}));
    EXPECT_EQ(Bytes(view.stream.begin() + 8, view.stream.begin() + 8 + basicOff.size()), basicOff);
    const std::uint8_t* menu = &view.stream[view.menu];
    EXPECT_EQ(std::string(menu + 3, menu + 7), "MENU");
    // The parameter block for the loader starts at +7. The entry offset counts from the loader's
    // first page, so the page address is added.
    EXPECT_EQ(le16(menu + 7), report.loaderPage * 256 + loader.mainEntryOffset);
    EXPECT_EQ(le16(menu + 9), loader.sectorVariable);
    EXPECT_EQ(menu[11], loader.stackPointer);
    // The number of programs, followed by tables with room for ten: low bytes of the first sectors
    // from +13, high bytes from +23. Sector 300 ($012C) would be $2C in the first table and $01 in
    // the second.
    EXPECT_EQ(menu[12], 2);
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_EQ(menu[13 + k] | menu[23 + k] << 8, report.programs[k].firstSector);
    // Names take 12 bytes each and shorter ones are filled with zeros: DUG.COM has 7 characters
    // and 5 zeros. Ten of them end at 33 + 120 = 153, where the next parameters begin.
    EXPECT_EQ(std::string(menu + 33, menu + 57), "RIVERRAI.XEXDUG.COM" + std::string(5, '\0'));
    // The third name is empty, as there are only two programs.
    EXPECT_EQ(menu[57], 0);
    EXPECT_EQ(le16(menu + 153), loader.spinnerOperand);
    EXPECT_EQ(le16(menu + 155), loader.progressRoutine);
    // The screen follows the menu's code directly: 24 rows of 40 screen codes, 960 bytes. Capitals
    // are ASCII minus $20, small letters are the same as in ASCII.
    const std::uint8_t* screen = menu + resources::menu0.size();
    // Without a menu text the heading is GAMES, centred: (40 - 5) / 2 gives column 17.
    EXPECT_EQ(Bytes(screen + 17, screen + 23), (Bytes{0x27, 0x21, 0x2D, 0x25, 0x33, 0}));  // GAMES
    // Row 0 is the heading and row 1 is empty, so the first program is in row 2; its title starts
    // at column 5, behind the key.
    EXPECT_EQ(screen[2 * 40 + 5], 0x72);                                                   // r
    EXPECT_EQ(view.stream[view.menu + resources::menu0.size() + 960], 0);  // the end mark

    const Bytes first = sectorBytes(disk.image, report.programs[0].firstSector, 1);
    // The program's own RUN address $2000 comes first, then the header of the loading routine's
    // segment at $0640.
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 10),
              (Bytes{0xFF, 0xFF, 0xE0, 0x02, 0xE1, 0x02, 0x00, 0x20, 0x40, 0x06}));
}

TEST(MenuDisk, EveryFileGetsItsOwnAtariName) {
    const Bytes xex = program(0x2000, 10, 1);
    // A repeated name gets a number, which replaces the last character when all eight are in use:
    // 12345678 becomes 12345672. Letter case does not make names different. A name with no usable
    // character becomes PROGRAM, and a missing or unusable extension becomes XEX. Only the last
    // dot starts the extension, so a.b.c gives AB.C, and letters outside ASCII are left out.
    const struct {
        std::vector<std::string> files;
        std::vector<std::string> names;
    } cases[] = {
        {{"a/game.xex", "b/game.xex", "c/GAME.xex"}, {"GAME.XEX", "GAME2.XEX", "GAME3.XEX"}},
        {{"a/12345678.xex", "b/12345678.xex"}, {"12345678.XEX", "12345672.XEX"}},
        {{"!!!.xex", "+.+", "a.b.c"}, {"PROGRAM.XEX", "PROGRAM2.XEX", "AB.C"}},
        {{"Hra \xC4\x8D\xC3\xADslo 1.exe", "x"}, {"HRASLO1.EXE", "X.XEX"}},
    };
    for (const auto& c : cases) {
        DiskFiles files;
        for (const std::string& name : c.files)
            files.xex.emplace_back(name, xex);
        const NoDosReport report = buildDisk(files).report;
        std::vector<std::string> names;
        for (const NoDosProgram& p : report.programs)
            names.push_back(p.name);
        EXPECT_EQ(names, c.names);
    }
}

TEST(MenuDisk, TitlesComeFromTheMenuTextWhereItHasThem) {
    const DiskFiles files{{{"one.xex", program(0x2000, 10, 1)},
                           {"two.xex", program(0x2000, 10, 2)},
                           {"three.xex", program(0x2000, 10, 3)}},
                          "\xEF\xBB\xBFMy \xE2\x82\xAC games\n---\nFirst\n   \n",
                          {}};
    const BuiltDisk disk = buildDisk(files);
    std::vector<std::string> titles;
    for (const NoDosProgram& p : disk.report.programs)
        titles.push_back(p.title);
    // The blank second title and the absent third one both fall back to the file name; a blank
    // line still uses up its place, so later titles do not move up.
    EXPECT_EQ(titles, (std::vector<std::string>{"First", "two", "three"}));
    EXPECT_EQ(disk.report.warnings,
              std::vector<std::string>{
                  "the menu text has characters the Atari does not have, they are shown as '?'"});
    // A menu text alone makes a menu of one program.
    const BuiltDisk single =
        buildDisk(DiskFiles{{{"one.xex", program(0x2000, 10, 1)}}, "Just one\n", {}});
    EXPECT_EQ(single.report.programs.size(), 1u);
    EXPECT_EQ(single.report.menuFirstSector, 4u);
}

TEST(MenuDisk, TheIntroRunsThroughInitWithTheHookUnlessItLoadsThere) {
    NoDosOptions options;
    options.intro = true;
    const Bytes intro = XexBuilder().segment(0x3000, {0x60}).run(0x3000).bytes();
    const BuiltDisk disk = buildDisk(
        DiskFiles{{{"intro.xex", intro}, {"game.xex", program(0x2000, 10, 1)}}, "", {}}, options);
    EXPECT_TRUE(disk.report.hasIntro);
    EXPECT_EQ(disk.report.introProgram.name, "INTRO.XEX");
    EXPECT_EQ(disk.report.programs.size(), 1u);
    EXPECT_TRUE(disk.report.warnings.empty());
    const Bytes stream = menuStreamOf(disk).stream;
    // The hook's segment covers $0680-$06A5 and begins with LDA $0A, the low byte of DOSVEC.
    EXPECT_TRUE(contains(stream, {0x80, 0x06, 0xA5, 0x06, 0xA5, 0x0A}));
    // An INIT address of $0680 runs the hook's first part.
    EXPECT_TRUE(contains(stream, {0xE2, 0x02, 0xE3, 0x02, 0x80, 0x06}));
    // The intro's own RUN segment has overwritten the menu's address at $02E0. One segment over
    // $02E0-$02E3 therefore puts $0700 back and starts the intro at $3000 through INIT. A second
    // INIT at $0699, inside the hook's segment, runs once the intro is back and before the menu is
    // loaded.
    Bytes introAndRun = intro;
    introAndRun.insert(introAndRun.end(), {0xE0, 0x02, 0xE3, 0x02, 0x00, 0x07, 0x00, 0x30, 0xE2,
                                           0x02, 0xE3, 0x02, 0x99, 0x06, 0xFF, 0xFF, 0x00, 0x07});
    EXPECT_TRUE(contains(stream, introAndRun));

    // The segment lies inside $0680-$06A5, so the hook has no room. The intro has no RUN address
    // either, and its INIT address is taken from the start of the segment.
    const Bytes introAt0690 = XexBuilder().segment(0x0690, {0x60}).bytes();
    const BuiltDisk noHook = buildDisk(
        DiskFiles{{{"intro.xex", introAt0690}, {"game.xex", program(0x2000, 10, 1)}}, "", {}},
        options);
    EXPECT_EQ(noHook.report.warnings,
              std::vector<std::string>{"the intro loads data to $0680-$06A5, where vorka keeps the "
                                       "routine for JMP (DOSVEC): the intro has to end with RTS"});
    const Bytes stream2 = menuStreamOf(noHook).stream;
    EXPECT_FALSE(contains(stream2, {0xE2, 0x02, 0xE3, 0x02, 0x80, 0x06}));
    // The menu's segment follows the intro's INIT at once, with no second INIT at $0699 between
    // them.
    EXPECT_TRUE(contains(stream2, {0xE0, 0x02, 0xE3, 0x02, 0x00, 0x07, 0x90, 0x06, 0xFF, 0xFF}));
}

TEST(MenuDisk, TheLoaderStaysOutOfTheMenu) {
    NoDosOptions page7;
    page7.loaderPage = 7;
    const DiskFiles files{
        {{"a.xex", program(0x2000, 10, 1)}, {"b.xex", program(0x2000, 10, 2)}}, "", {}};
    // Page 7 is where the menu itself loads, although neither program puts data there.
    EXPECT_EQ(buildError(files, page7),
              "the page $07 cannot be used for the loader (the file loads data there, or it is "
              "outside $05-$BE)");
    const NoDosReport report = buildDisk(files).report;
    // The loader has to start above the menu's code and its 960-byte screen, since the menu is
    // loaded by it and later enters it again.
    EXPECT_GE(report.loaderPage * 256, menuAddress + resources::menu0.size() + 960);
}

TEST(MenuDisk, BadMenusAreRefusedAndNothingIsWritten) {
    const Bytes xex = program(0x2000, 10, 1);
    const std::vector<std::pair<std::string, Bytes>> two = {{"a.xex", xex}, {"b.xex", xex}};
    std::vector<std::pair<std::string, Bytes>> eleven;
    for (int i = 0; i < 11; ++i)
        eleven.emplace_back("p" + std::to_string(i) + ".xex", xex);
    NoDosOptions intro;
    intro.intro = true;
    // 22 lines of text, one empty line and two programs make 25 rows, one more than the screen
    // has.
    std::string rows25 = "---\nA\nB";
    for (int i = 0; i < 22; ++i)
        rows25 = "line\n" + rows25;
    // 25 lines of two bytes: too many rows for a text picture, and 50 bytes are not the 960 of a
    // ready screen.
    std::string picture25;
    for (int i = 0; i < 25; ++i)
        picture25 += "x\n";
    // Limits are passed by exactly one where there is a number: 41 characters in a line, 36 in a
    // title (the 40 columns less the 5 before it), 11 programs. The other cases are a surplus
    // title, an intro without a program and a segment in the stack page, where the message has to
    // name the file at fault.
    const struct {
        DiskFiles files;
        NoDosOptions options;
        std::string error;
    } cases[] = {
        {{two, "Intro\n---\nA\nB\nC\n", {}},
         {},
         "the menu text has 3 titles after ---, but there are 2 programs"},
        {{two, rows25, {}},
         {},
         "the menu has 25 lines, the screen 24 (the intro text, an empty line and one line for "
         "each program)"},
        {{two, std::string(41, 'x') + "\n", {}},
         {},
         "a line of the menu text is longer than 40 characters: \"" + std::string(41, 'x') + "\""},
        {{two, "---\n" + std::string(36, 'y'), {}},
         {},
         "the title \"" + std::string(36, 'y') + "\" is longer than 35 characters"},
        {{two, "", Bytes(picture25.begin(), picture25.end())},
         {},
         "-x=screen: picture.txt has more than 24 lines (or is not 960 bytes)"},
        {{{{"a.xex", xex}}, "", {}},
         intro,
         "-x=intro: the intro and at least one program for the menu"},
        {{eleven, "", {}}, {}, "a NoDOS menu has up to 10 programs (keys 1-9 and 0), not 11"},
        {{{{"a.xex", xex}, {"b.xex", XexBuilder().segment(0x01F0, {1}).bytes()}}, "", {}},
         {},
         "XEX segment $01F0-$01F0 overlaps the stack page ($0100-$01FF) the NoDOS loader uses "
         "(b.xex)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildError(c.files, c.options), c.error);
    // The intro does not count among the ten programs.
    eleven.insert(eleven.begin(), {"intro.xex", xex});
    eleven.pop_back();
    // With the intro in front and the last program removed, ten programs remain; an empty string
    // means that the disk was built.
    EXPECT_EQ(buildError(DiskFiles{eleven, "", {}}, intro), "");
}

TEST(MenuDisk, ProgramsThatDoNotFitUseTheMenuWording) {
    NoDosOptions sd;
    // Asks for single density outright, so the builder cannot move to the bigger disk by itself.
    sd.sectors = 720;
    const DiskFiles files{{{"a.xex", program(0x2000, 40000, 1)},
                           {"b.xex", program(0x2000, 40000, 2)},
                           {"c.xex", program(0x2000, 40000, 3)}},
                          "",
                          {}};
    const std::string error = buildError(files, sd);
    // Only the first digit is compared, so the test does not depend on the size of the menu and
    // the loader. The data alone takes 3 * 313 = 939 sectors of 128 bytes.
    EXPECT_EQ(error.substr(0, 37), "the programs are too big: they need 9");
    EXPECT_TRUE(error.ends_with(" sectors, the disk has 720 (single density, -x=ed gives 1040)"))
        << error;
    // With the size left open the same files get the 1040 sectors of enhanced density.
    EXPECT_EQ(buildDisk(files).report.totalSectors, 1040u);
}

TEST(MenuDisk, ThePictureGoesBeforeTheMenuStreamWithTheDotsDrawnInAdvance) {
    // The | gives the place of the spinner and the brackets that of a bar with 38 cells. The euro
    // sign is there to cause the warning about characters.
    const std::string text = "Games |\n[" + std::string(38, ' ') + "]\n\xE2\x82\xAC";
    const DiskFiles files{{{"a.xex", program(0x2000, 10, 1)}, {"b.xex", program(0x2000, 10, 2)}},
                          "\xE2\x82\xAC\n",
                          Bytes(text.begin(), text.end())};
    const BuiltDisk disk = buildDisk(files);
    const NoDosReport& report = disk.report;
    EXPECT_EQ(report.screenFirstSector, 4u);
    // The picture takes eight sectors, 4 to 11, and the menu stream comes after it.
    EXPECT_EQ(report.menuFirstSector, 12u);
    EXPECT_TRUE(report.spinnerShown);
    EXPECT_TRUE(report.progressShown);
    EXPECT_EQ(report.warnings,
              (std::vector<std::string>{
                  "the picture has characters the Atari does not have, they are shown as '?'",
                  "the menu text has characters the Atari does not have, they are shown as '?'"}));
    const Bytes picture = sectorBytes(disk.image, 4, 8);
    // 960 bytes of screen come first, then the mark; the eight sectors have room for 1024.
    EXPECT_EQ(std::string(picture.begin() + 960, picture.begin() + 972), "NoDOS screen");
    // The menu stream is shorter than the bar: the cells that the sectors left after the loading
    // routine's (the stream's third) cannot fill are dots from the start.
    const std::uint32_t sectorsLeft = report.menuLastSector - report.menuFirstSector - 2;
    // Row 1 starts at 40 with the opening bracket, so the bar's cells are 41 to 78.
    const Bytes bar(picture.begin() + 41, picture.begin() + 79);
    // A stream in sectors 12 to 31 would leave 31 - 12 - 2 = 17 sectors to draw, so 38 - 17 = 21
    // dots would be there in advance. The subtraction is unsigned and needs no more than 38
    // sectors left.
    const std::size_t dots = 38 - sectorsLeft;
    // $0E is the screen code of the dot and 0 that of the space.
    EXPECT_EQ(Bytes(bar.begin(), bar.begin() + dots), Bytes(dots, 0x0E));
    EXPECT_EQ(Bytes(bar.begin() + dots, bar.end()), Bytes(sectorsLeft, 0));
    const Bytes boot = sectorBytes(disk.image, 1, 3);
    const LoaderInfo loader = readLoaderInfo(loaderResource(245));
    // The loader's start value is the sector before the menu stream, 12 - 1, which here is the
    // last one of the picture.
    EXPECT_EQ(le16(&boot[loader.sectorInitOffset]), 11u);
}

}  // namespace
}  // namespace atr::test
