// -x as a user runs it: the report lines, the warnings and the errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/pattern_bytes.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"
#include "support/xex_builder.h"
#include "support/zx02_inputs.h"

namespace atr::test {
namespace {

// googletest constructs a new fixture object for each test, so each one starts with its own
// TempDir and a freshly written game.xex. Tests may therefore reuse image names such as game.atr.
class NoDosCommand : public ::testing::Test {
protected:
    // The XEX is 1012 bytes long: 2 for the FF FF marker, 4 for the segment header, 1000 of data
    // at $2000-$23E7 and 6 for the RUN segment, which the reports count as the second segment. The
    // sizes, sector ranges and run address $2345 expected below depend on these numbers, so
    // changing them here means changing the reports too.
    void SetUp() override {
        writeBytes(dir / "game.xex",
                   XexBuilder().segment(0x2000, patternBytes(1000, 1)).run(0x2345).bytes());
    }
    // The temporary directory is passed along with the arguments, so tests give plain file names
    // and the messages can be compared without a varying path in them.
    RunResult run(const std::vector<std::string>& arguments) {
        return runVorka(arguments, dir.path());
    }
    TempDir dir;
};

// The numbers have to agree with each other: 3 boot sectors and 11 for the stream make sectors
// 1-14, and $0700-$08FF is 512 bytes, the 3 * 128 of the boot sectors plus another 128.
TEST_F(NoDosCommand, ReportsTheNewDisk) {
    const RunResult result = run({"game.atr", "-x", "game.xex"});
    EXPECT_EQ(result.out,
              "Created game.atr: NoDOS disk, 1012 bytes of XEX (2 segments) in 11 sectors after "
              "the boot sectors, 720 sectors total, run $2345\n"
              "Sectors 1-14 used, sectors 15-720 are free (-raw)\n"
              "Loader (3 boot sectors) works in $0700-$08FF and the stack page while loading, "
              "everything else is free\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    // An ATR file has a 16-byte header before its sectors, so 720 sectors of 128 bytes give 92176
    // bytes.
    EXPECT_EQ(readBytes(dir / "game.atr").size(), 16u + 720 * 128);
}

// High speed changes the boot part and leaves the stream at 11 sectors: 6 + 11 gives sectors 1-17,
// and 6 * 128 + 128 = 896 bytes end the loader at $0A7F.
TEST_F(NoDosCommand, HighSpeedDiskSaysSoInTheReportAndTheListing) {
    const RunResult result = run({"fast.atr", "-x=hs", "game.xex"});
    EXPECT_EQ(result.out,
              "Created fast.atr: NoDOS disk, 1012 bytes of XEX (2 segments) in 11 sectors after "
              "the boot sectors, 720 sectors total, run $2345\n"
              "Sectors 1-17 used, sectors 18-720 are free (-raw)\n"
              "Loader (6 boot sectors, high-speed SIO) works in $0700-$0A7F and the stack page "
              "while loading, everything else is free\n");
    EXPECT_EQ(result.err, "");
    // This image has to exist before the loop below lists it; fast.atr is already there from the
    // first run.
    EXPECT_EQ(run({"packed.atr", "-x=hs,pack", "game.xex"}).exitCode, 0);
    for (const auto& [image, name] :
         {std::pair{"fast.atr", "NoDOS (one XEX program, high-speed SIO, no DOS)"},
          std::pair{"packed.atr", "NoDOS (one XEX program, ZX02, high-speed SIO, no DOS)"}}) {
        const RunResult listed = run({image, "-l"});
        EXPECT_NE(listed.out.find(std::string("DOS  : ") + name), std::string::npos) << listed.out;
    }
}

// The name "small" has no extension, and the report shows that .atr is added. The bare 30 in the
// option comes back as the loader's address $3000. With 2 boot sectors and 9 for the stream, 11 of
// the 12 sectors are used, so the free range is a single sector and is still printed as a range,
// 12-12.
TEST_F(NoDosCommand, QuietDiskOfItsOwnSizeWarnsAboutFloppyDrives) {
    const RunResult result = run({"small", "-x=quiet,sectors=12,30", "game.xex"});
    EXPECT_EQ(result.out,
              "Created small.atr: NoDOS disk, 1012 bytes of XEX (2 segments) in 9 sectors after "
              "the boot sectors, 12 sectors total, run $2345\n"
              "Sectors 1-11 used, sectors 12-12 are free (-raw)\n"
              "Loader (2 boot sectors) works in $3000-$30FF and the stack page while loading, "
              "everything else is free\n");
    // The odd size is a warning on the error stream, not a failure: the image is reported as
    // created and the exit code stays 0.
    EXPECT_EQ(result.err,
              "Warning: the disk has 12 sectors, no floppy drive has that: it works with SIO2PC, "
              "SDrive, FujiNet and in emulators\n");
    EXPECT_EQ(result.exitCode, 0);
}

// The 11 sectors in the message include the boot part, 2 + 9 as on the 12-sector disk above, so a
// limit of 10 misses by one.
TEST_F(NoDosCommand, ATooSmallDiskIsAnErrorAndNoFile) {
    const RunResult result = run({"game.atr", "-x=quiet,sectors=10", "game.xex"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: XEX is too big: 1012 bytes need 11 sectors, the disk has 10\n");
    EXPECT_EQ(result.exitCode, 1);
    // The error must leave no image behind, not even a partly written one.
    EXPECT_FALSE(std::filesystem::exists(dir / "game.atr"));
}

TEST_F(NoDosCommand, PackedDiskReportsThePackingAndReadsBackAsItsXex) {
    // The marker, three segment headers and 3000 + 100 + 2 data bytes add up to 3116. The reports
    // count the RUN address as a segment, hence three, and its 2 bytes are below the 16 that
    // packing needs.
    const Bytes xex = XexBuilder()
                          .segment(0x3000, shapedBytes(Shape::Text, 3000))
                          .segment(0x2000, patternBytes(100, 1))
                          .run(0x2000)
                          .bytes();
    writeBytes(dir / "text.xex", xex);
    const RunResult created = run({"text.atr", "-x=pack", "text.xex"});
    // The report gives both sizes: 3116 bytes is the XEX as the user supplied it, 1109 is what the
    // disk holds. The 1109 bytes need 9 sectors, since 8 hold 1024.
    EXPECT_EQ(created.out,
              "Created text.atr: NoDOS disk, 3116 bytes of XEX (3 segments) in 9 sectors after "
              "the boot sectors, 720 sectors total, run $2000\n"
              "ZX02: 1 of 3 segments packed, 1109 bytes on the disk\n"
              "Sectors 1-14 used, sectors 15-720 are free (-raw)\n"
              "Loader (5 boot sectors) works in $0700-$09FF and the stack page while loading, "
              "everything else is free\n");
    EXPECT_EQ(created.err, "");
    EXPECT_EQ(created.exitCode, 0);

    const RunResult listed = run({"text.atr", "-l"});
    EXPECT_NE(listed.out.find("DOS  : NoDOS (one XEX program, ZX02, no DOS)"), std::string::npos)
        << listed.out;
    // The listing pairs the unpacked length, 3116, with the 9 sectors really occupied, so the two
    // columns do not follow from each other on a packed disk.
    EXPECT_NE(listed.out.find("      3116     9                    PROGRAM.XEX"), std::string::npos)
        << listed.out;
    const RunResult extracted = run({"text.atr", "-o=out", "-e", "PROGRAM.XEX"});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    // Extraction has to undo the packing completely: the comparison is with the original file byte
    // for byte, including its segment order and RUN segment.
    EXPECT_EQ(readBytes(dir / "out" / "PROGRAM.XEX"), xex);
}

// Listing a packed disk has to read the ZX02 data to find the program's length, so damage there
// makes even -l fail instead of printing a wrong size.
TEST_F(NoDosCommand, ADamagedPackedDiskCannotBeListed) {
    writeBytes(dir / "text.xex",
               XexBuilder().segment(0x3000, shapedBytes(Shape::Text, 3000)).bytes());
    ASSERT_EQ(run({"text.atr", "-x=pack,quiet", "text.xex"}).exitCode, 0);
    Bytes image = readBytes(dir / "text.atr");
    // A packed segment starts with 00 00 and then its start address, low byte first, so $3000
    // gives 00 00 00 30. Searching for it spares the test a fixed offset that would move with the
    // loader's size.
    const Bytes header = {0x00, 0x00, 0x00, 0x30};
    const auto at = std::search(image.begin(), image.end(), header.begin(), header.end());
    // This has to be an ASSERT: without a match, at + 4 would point past the end of the image.
    ASSERT_NE(at, image.end());
    // The 4 header bytes stay intact and the 8 bytes behind them are overwritten, so the segment
    // is still recognized and the fault lies in its compressed data.
    std::fill(at + 4, at + 12, 0xFF);
    writeBytes(dir / "text.atr", image);
    const RunResult listed = run({"text.atr", "-l"});
    EXPECT_EQ(listed.err, "Error: damaged NoDOS disk (ZX02 data)\n");
    EXPECT_EQ(listed.exitCode, 1);
}

// Every file of a packed menu disk is packed, the intro too, and reads back as the file it was.
TEST_F(NoDosCommand, PackedMenuDiskWithIntroAndPicture) {
    // The intro comes first because the intro option takes the first XEX, which is then not
    // counted among the 3 programs. The order must also match extractedNames below, as both are
    // walked with one index.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"intro.xex",
         XexBuilder().segment(0x3000, shapedBytes(Shape::Text, 500)).run(0x3000).bytes()},
        {"text.xex", XexBuilder()
                         .segment(0x4000, shapedBytes(Shape::Text, 3000))
                         .segment(0x2000, patternBytes(100, 1))
                         .run(0x2000)
                         .bytes()},
        {"screen.xex", XexBuilder().segment(0x5000, shapedBytes(Shape::Screen, 960)).bytes()},
        {"game.xex", readBytes(dir / "game.xex")}};
    for (const auto& [name, bytes] : files)
        writeBytes(dir / name, bytes);
    // The title line stands above the dashes and one program name below them. The other two
    // programs get no line, so the report falls back to their file names, "screen" and "game".
    const std::string menu = "Packed\n---\nSome text\n";
    writeBytes(dir / "menu.txt", Bytes(menu.begin(), menu.end()));
    const std::string picture = "\n  |\n  [" + std::string(20, ' ') + "]\n";
    writeBytes(dir / "pic.txt", Bytes(picture.begin(), picture.end()));
    const RunResult created = run({"packed.atr", "-x=pack,intro,screen=pic.txt", "intro.xex",
                                   "text.xex", "screen.xex", "game.xex", "menu.txt"});
    // The areas follow one another without gaps: boot sectors 1-5, loading screen 6-13, intro and
    // menu 14-29, then the programs. Each program starts on a new sector, so 983 bytes take the 8
    // sectors 30-37. SCREEN.XEX has no RUN segment and is reported with its segment's start,
    // $5000. GAME.XEX shows that a program without a packed segment can take more room than its
    // XEX, 1171 bytes against 1012.
    EXPECT_EQ(
        created.out,
        "Created packed.atr: NoDOS disk with a menu of 3 programs, 720 sectors total\n"
        "    14-29    intro INTRO.XEX, 512 bytes of XEX (2 segments, 1 packed), run $3000, then "
        "the menu\n"
        "    30-37    1 TEXT.XEX     3116 bytes of XEX (3 segments, 1 packed: 983 bytes on the "
        "disk), run $2000  \"Some text\"\n"
        "    38-40    2 SCREEN.XEX   966 bytes of XEX (1 segments, 1 packed: 301 bytes on the "
        "disk), run $5000  \"screen\"\n"
        "    41-50    3 GAME.XEX     1012 bytes of XEX (2 segments, 0 packed: 1171 bytes on the "
        "disk), run $2345  \"game\"\n"
        "Sectors 1-50 used, sectors 51-720 are free (-raw)\n"
        "Loading screen in sectors 6-13\n"
        "Loader (5 boot sectors) works in $0D00-$0FFF and the stack page while loading, "
        "everything else is free\n");
    EXPECT_EQ(created.err, "");
    EXPECT_EQ(created.exitCode, 0);

    const RunResult listed = run({"packed.atr", "-l"});
    EXPECT_NE(
        listed.out.find("NoDOS (an intro, a menu and 3 programs, ZX02, loading screen, no DOS)"),
        std::string::npos)
        << listed.out;
    const RunResult extracted = run({"packed.atr", "-o=out", "-e", "*.XEX"});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    // The disk lists the names in capitals, so the extracted files are looked up that way while
    // the sources were written in lower case.
    const char* const extractedNames[] = {"INTRO.XEX", "TEXT.XEX", "SCREEN.XEX", "GAME.XEX"};
    for (std::size_t k = 0; k < files.size(); ++k)
        EXPECT_EQ(readBytes(dir / "out" / extractedNames[k]), files[k].second) << files[k].first;
}

// The usage text's example: a menu of three programs with a menu text, a picture, and data written
// behind the programs in the same run.
TEST_F(NoDosCommand, MenuDiskWithPictureAndRawData) {
    writeBytes(dir / "b.xex", XexBuilder().segment(0x3000, patternBytes(5000, 2)).bytes());
    writeBytes(dir / "c.xex",
               XexBuilder().segment(0x4000, patternBytes(300, 3)).run(0x4001).bytes());
    const std::string menu = "Three games\n---\nThe game\n";
    writeBytes(dir / "menu.txt", Bytes(menu.begin(), menu.end()));
    const std::string picture = "\n  |\n  [" + std::string(20, ' ') + "]\n";
    writeBytes(dir / "pic.txt", Bytes(picture.begin(), picture.end()));
    writeBytes(dir / "data.bin", Bytes(300, 0x77));
    // Sector 900 needs the 1040 sectors that ed gives, as the reports above show 720 without it.
    // The -raw data is written after the disk is built, so its line comes last; 300 bytes take 3
    // sectors, 900-902, well behind the last used sector, 80.
    const RunResult result = run({"games.atr", "-x=ed,screen=pic.txt", "game.xex", "b.xex", "c.xex",
                                  "menu.txt", "-raw=data.bin@900"});
    EXPECT_EQ(
        result.out,
        "Created games.atr: NoDOS disk with a menu of 3 programs, 1040 sectors total\n"
        "    12-25    menu\n"
        "    26-35    1 GAME.XEX     1012 bytes of XEX (2 segments), run $2345  \"The game\"\n"
        "    36-76    2 B.XEX        5006 bytes of XEX (1 segments), run $3000  \"b\"\n"
        "    77-80    3 C.XEX        312 bytes of XEX (2 segments), run $4001  \"c\"\n"
        "Sectors 1-80 used, sectors 81-1040 are free (-raw)\n"
        "Loading screen in sectors 4-11\n"
        "Loader (3 boot sectors) works in $0D00-$0EFF and the stack page while loading, "
        "everything else is free\n"
        "Wrote data.bin (300 bytes) to sectors 900-902\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    const RunResult listing = run({"games.atr", "-i"});
    EXPECT_NE(listing.out.find("NoDOS (a menu and 3 programs, loading screen, no DOS)"),
              std::string::npos)
        << listing.out;
}

TEST_F(NoDosCommand, IntroLineAndMissingFiles) {
    // One byte, $60 (RTS), at $0690 makes a 7-byte XEX that lies inside $0680-$06A5, which is what
    // brings up the warning. It has no RUN segment, so the report names its start address as the
    // run address.
    writeBytes(dir / "intro.xex", XexBuilder().segment(0x0690, {0x60}).bytes());
    const RunResult intro = run({"i.atr", "-x=intro,quiet", "intro.xex", "game.xex"});
    // The check covers the beginning of the report, as the lines after the intro are tested
    // elsewhere.
    EXPECT_TRUE(intro.out.starts_with(
        "Created i.atr: NoDOS disk with a menu of 1 programs, 720 sectors total\n"
        "     3-15    intro INTRO.XEX, 7 bytes of XEX (1 segments), run $0690, then the menu\n"))
        << intro.out;
    EXPECT_EQ(intro.err,
              "Warning: the intro loads data to $0680-$06A5, where vorka keeps the routine for JMP "
              "(DOSVEC): the intro has to end with RTS\n");
    // One case lacks the menu text and the other the picture. Both must fail before an image is
    // written, and as they share the name m.atr, a file left by the first would also show up in
    // the second.
    for (const auto& [arguments, error] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"m.atr", "-x", "game.xex", "game.xex", "missing.txt"},
              "Error: cannot open missing.txt\n"},
             {{"m.atr", "-x=screen=missing.pic", "game.xex"},
              "Error: cannot open missing.pic\n"}}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.err, error);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_FALSE(std::filesystem::exists(dir / "m.atr"));
    }
}

}  // namespace
}  // namespace atr::test
