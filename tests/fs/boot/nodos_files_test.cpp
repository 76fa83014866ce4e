/*
 * Tests how the programs on a NoDOS disk are recovered from its raw sectors, with their names,
 * contents and sector ranges, and how the disk's display name is formed. Round trips use disks
 * from buildDisk and compare with the program put in; menu disks are laid out byte by byte in
 * MenuDisk, so the table's layout is tested without the builder. The damage tests patch a sound
 * image, or point the menu at wrong sectors, and compare the error text. They also ask for the
 * display name, which must still come out when the listing fails.
 */
#include "fs/boot/nodos_files.h"

#include <gtest/gtest.h>

#include "nodos/nodos_disk_fixture.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"
#include "support/run_vorka.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

NoDosOptions quiet() {
    NoDosOptions options;
    options.showLoading = false;
    return options;
}

// Starts at byte 0 of the given sector, counted from 1, and runs on into the following ones: byte
// 130 lands in sector + 1 at position 2.
void putBytes(DiskImage& image, std::uint32_t sector, const Bytes& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        image.sector(sector + i / 128)[i % 128] = bytes[i];
}

TEST(NoDosFiles, ProgramReadsBackByteForByte) {
    // The doubled marker and the last one, with no segment behind it, carry no data but must
    // survive, since the contents are compared byte for byte.
    const Bytes xex = XexBuilder()
                          .segment(0x2000, patternBytes(700, 1))
                          .marker()
                          .marker()
                          .init(0x2000)
                          .segment(0x3000, patternBytes(300, 2))
                          .run(0x2005)
                          .marker()
                          .bytes();
    // The two option sets give loaders of three and two sectors, so the first data sector is taken
    // from the report and not fixed.
    for (const NoDosOptions& options : {NoDosOptions{}, quiet()}) {
        const BuiltDisk disk = buildDisk(xex, options);
        const std::vector<NoDosFile> files = readNoDosFiles(disk.image);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].name, "PROGRAM.XEX");
        // The stream also holds the RUN preset, the $0600 routine and the end mark; the reader
        // must leave these out, although the sector range covers them.
        EXPECT_EQ(files[0].contents, xex);
        EXPECT_EQ(files[0].firstSector, disk.report.bootSectors + 1);
        EXPECT_EQ(files[0].lastSector, disk.report.lastUsedSector);
        EXPECT_FALSE(files[0].hadPackedSegments);
        EXPECT_EQ(noDosFirstDataSector(disk.image), disk.report.bootSectors + 1);
        EXPECT_EQ(noDosName(disk.image), "NoDOS (one XEX program, no DOS)");
    }
}

TEST(NoDosFiles, RealProgramsReadBackByteForByte) {
    const std::filesystem::path folder = corpusDirectory() / "xex";
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << "corpus not available";
    for (const char* name : {"yoomp_pa.xex", "madpascal_qa_6headers.xex", "orneta.xex"}) {
        const Bytes xex = readBytes(folder / name);
        EXPECT_EQ(readNoDosFiles(buildDisk(xex).image).at(0).contents, xex) << name;
    }
}

TEST(NoDosFiles, DamagedStreamsAreReported) {
    const Bytes xex = XexBuilder().segment(0x2000, patternBytes(300, 3)).bytes();
    NoDosOptions small = quiet();
    // A disk of 2560 bytes is small enough for the segment that ends at $F000 to run off it.
    small.sectors = 20;
    const BuiltDisk disk = buildDisk(xex, small);
    const std::uint32_t first = disk.report.bootSectors + 1;
    // RUN preset and the $0600 routine come first (its size does not depend on the area).
    const std::size_t program = 8 + basicOffSegments({}).size();
    // Offsets count from the start of the stream, not of the disk. In the last case a zero start
    // address turns the program's segment into a packed one; the plain bytes behind it do not
    // unpack, hence the ZX02 message.
    const struct {
        std::size_t offset;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {0, {0x00, 0x00}, "damaged NoDOS disk"},
        {10, {0x00, 0x00}, "damaged NoDOS disk"},              // prologue segment at $0000
        {10, {0xFF, 0x06, 0x00, 0x06}, "damaged NoDOS disk"},  // ending before it starts
        {program + 4, {0xFF, 0x1F}, "damaged NoDOS disk"},     // $2000-$1FFF
        {program + 4, {0x00, 0xF0}, "damaged NoDOS disk"},     // past the end of the disk
        {program + 2, {0x00, 0x00}, "damaged NoDOS disk (ZX02 data)"},
    };
    for (const auto& c : cases) {
        DiskImage image = disk.image;
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            image.sector(first + (c.offset + i) / 128)[(c.offset + i) % 128] = c.bytes[i];
        }
        EXPECT_EQ(errorOf([&] { readNoDosFiles(image); }), c.message) << "offset " << c.offset;
        // The name is formed without reading the stream to its end, so it survives the damage.
        EXPECT_EQ(noDosName(image), "NoDOS (one XEX program, no DOS)");
    }
}

// Stream 0 of a menu disk from sector 3: the RUN preset, optionally an intro and the segment
// that starts it, the menu program with its table, the end mark; then one stream per program.
struct MenuDisk {
    DiskImage image = makeBlankImage(128, 40);
    Bytes intro = XexBuilder().segment(0x3000, {0xEA, 0x60}).bytes();
    // Lengths of one, two and three bytes tell the programs apart if entries are mixed up.
    Bytes programs[3] = {XexBuilder().segment(0x2000, {1}).bytes(),
                         XexBuilder().segment(0x2000, {2, 2}).bytes(),
                         XexBuilder().segment(0x2000, {3, 3, 3}).bytes()};

    // firstProgramSector goes into the table only; the program streams themselves stay at sectors
    // 10, 12 and 14. Thus 10 gives a sound disk and another value a menu that points elsewhere.
    MenuDisk(bool withIntro, std::uint8_t firstProgramSector) {
        // Byte 1 of an Atari boot sector is the number of boot sectors; with 2, the stream begins
        // at sector 3.
        image.sector(1)[1] = 2;
        Bytes stream = {0xFF, 0xFF, 0xE0, 0x02, 0xE1, 0x02, 0x00, 0x07};
        if (withIntro) {
            stream.insert(stream.end(), intro.begin(), intro.end());
            // One segment over $02E0-$02E3 sets both vectors: RUN to $0700, the menu, and INIT to
            // $3000, which starts the intro.
            stream.insert(stream.end(), {0xE0, 0x02, 0xE3, 0x02, 0x00, 0x07, 0x00, 0x30});
        }
        Bytes table(200, 0);
        table[0] = 0x4C;
        std::copy_n("MENU", 4, table.begin() + 3);
        table[12] = 3;
        for (int k = 0; k < 3; ++k)
            table[13 + k] = static_cast<std::uint8_t>(firstProgramSector + 2 * k);
        // Names take 12 bytes each from +33, so +57 is the third. The second, at +45, stays zero
        // to test the name made up for it.
        std::copy_n("GAME.XEX", 8, table.begin() + 33);
        std::copy_n("DEMO.XEX", 8, table.begin() + 33 + 24);
        const Bytes menu = XexBuilder().segment(0x0700, table).bytes();
        stream.insert(stream.end(), menu.begin(), menu.end());
        stream.insert(stream.end(), {0, 0, 0, 0});
        // The stream takes 218 bytes, or 234 with the intro, and so fills sectors 3 and 4 either
        // way.
        putBytes(image, 3, stream);
        for (int k = 0; k < 3; ++k) {
            // Each program stream opens with its own RUN preset, here $2000. No end mark is added;
            // the blank bytes behind the program serve as one.
            Bytes program = {0xFF, 0xFF, 0xE0, 0x02, 0xE1, 0x02, 0x00, 0x20};
            program.insert(program.end(), programs[k].begin(), programs[k].end());
            putBytes(image, 10 + 2 * k, program);
        }
    }
};

TEST(NoDosFiles, MenuDisksListTheirProgramsUnderTheirMenuNames) {
    for (bool withIntro : {false, true}) {
        const MenuDisk disk(withIntro, 10);
        const std::vector<NoDosFile> files = readNoDosFiles(disk.image);
        std::vector<std::string> names;
        for (const NoDosFile& file : files)
            names.push_back(file.name);
        // The nameless second entry is called after its position, PROGRAM2.XEX.
        std::vector<std::string> expected = {"MENU.XEX", "GAME.XEX", "PROGRAM2.XEX", "DEMO.XEX"};
        if (withIntro) expected.insert(expected.begin(), "INTRO.XEX");
        EXPECT_EQ(names, expected);
        if (withIntro) {
            // The segment that starts the intro belongs to neither file: the intro ends before it
            // and the menu begins after it.
            EXPECT_EQ(files[0].contents, disk.intro);
            EXPECT_EQ(files[1].contents[0], 0xFF);  // the menu begins at its marker
        }
        EXPECT_EQ(files.back().contents, disk.programs[2]);
        EXPECT_EQ(files.back().firstSector, 14u);
        EXPECT_EQ(noDosName(disk.image), withIntro
                                             ? "NoDOS (an intro, a menu and 3 programs, no DOS)"
                                             : "NoDOS (a menu and 3 programs, no DOS)");
    }
}

TEST(NoDosFiles, MenuEntriesInsideTheMenuStreamAreDamage) {
    // The entries become 4, 6 and 8, and sector 4 is still part of the menu's stream. The listing
    // fails, while the name falls back to that of a single program.
    const MenuDisk disk(false, 4);
    EXPECT_EQ(errorOf([&] { readNoDosFiles(disk.image); }), "damaged NoDOS disk (menu)");
    EXPECT_EQ(noDosName(disk.image), "NoDOS (one XEX program, no DOS)");
}

TEST(NoDosFiles, DosNameShowsPackingHighSpeedAndPicture) {
    MenuDisk disk(false, 10);
    DiskImage& image = disk.image;
    // With five boot sectors the data would begin at sector 6, which is blank, so no menu is found
    // there and the name speaks of one program.
    image.sector(1)[1] = 5;
    EXPECT_EQ(noDosName(image), "NoDOS (one XEX program, ZX02, no DOS)");
    // The edits add up on the same image. Six boot sectors replace the five, so ZX02 leaves the
    // name; the bytes in sector 2 bring in high-speed SIO, and the text in sector 14 the loading
    // screen. At +64 that text lies clear of the third program's 17 bytes.
    image.sector(1)[1] = 6;
    putBytes(image, 2, {0xA9, 0x3F, 0x8D, 0x02, 0x03});
    std::copy_n("NoDOS screen", 12, image.sector(14).begin() + 64);
    EXPECT_EQ(noDosName(image), "NoDOS (one XEX program, high-speed SIO, loading screen, no DOS)");
}

}  // namespace
}  // namespace atr::test
