// NoDOS disks through the engine the listing and extraction commands use.
#include <gtest/gtest.h>

#include "fs/factory.h"
#include "nodos/nodos_disk_fixture.h"
#include "support/pattern_bytes.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

TEST(NoDosBootFs, ListsTheLoaderAndTheProgramAndReadsItBack) {
    const Bytes xex = XexBuilder().segment(0x2000, patternBytes(1000, 1)).run(0x2000).bytes();
    BuiltDisk disk = buildDisk(xex);
    const std::unique_ptr<FileSystem> engine = openFileSystem(disk.image);
    EXPECT_EQ(engine->dosName(), "NoDOS (one XEX program, no DOS)");
    const std::vector<DirEntry> entries = engine->listDirectory(false);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].fileName, "BOOT.BIN");
    // Three 128-byte sectors make 384; less 6, the length of the Atari boot header, the entry must
    // report 378 bytes.
    EXPECT_EQ(entries[0].size, 3u * 128 - 6);
    EXPECT_EQ(entries[1].fileName, "PROGRAM.XEX");
    EXPECT_EQ(entries[1].size, xex.size());
    // The loader fills sectors 1-3, so the program's stream runs from sector 4 to the last used
    // one: last - 4 + 1 = last - 3.
    EXPECT_EQ(entries[1].sectorCount, disk.report.lastUsedSector - 3);
    EXPECT_EQ(engine->readFile(entries[1]), xex);
}

TEST(NoDosBootFs, MenuDisksShowTheIntroTheMenuAndTheProgramsUnderTheirNames) {
    const Bytes intro = XexBuilder().segment(0x3000, {0x60}).run(0x3000).bytes();
    // With options.intro set, the first file becomes the intro and gets no menu key. Two programs
    // share the name game.xex in different folders; the folder is dropped in the listing, so the
    // second must come out as GAME2.XEX.
    DiskFiles files{{{"intro.xex", intro},
                     {"river.xex", XexBuilder().segment(0x2000, patternBytes(3000, 1)).bytes()},
                     {"a/game.xex", XexBuilder().segment(0x2000, patternBytes(900, 2)).bytes()},
                     {"b/game.xex", XexBuilder().segment(0x4000, patternBytes(10, 3)).bytes()}},
                    "Intro\n---\nRiver\n",
                    {'|'}};
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "with a picture" : "without a picture");
        NoDosOptions options;
        options.intro = true;
        // Set anew on each pass; empty bytes stand for no picture, so the value given above never
        // reaches a build.
        files.picture = picture ? Bytes{'|'} : Bytes{};
        BuiltDisk disk = buildDisk(files, options);
        const std::unique_ptr<FileSystem> engine = openFileSystem(disk.image);
        EXPECT_EQ(engine->dosName(), std::string("NoDOS (an intro, a menu and 3 programs") +
                                         (picture ? ", loading screen" : "") + ", no DOS)");
        const std::vector<DirEntry> entries = engine->listDirectory(false);
        std::vector<std::string> names;
        for (const DirEntry& entry : entries)
            names.push_back(entry.fileName);
        EXPECT_EQ(names, (std::vector<std::string>{"BOOT.BIN", "INTRO.XEX", "MENU.XEX", "RIVER.XEX",
                                                   "GAME.XEX", "GAME2.XEX"}));
        // Stops the test here, as the loop below indexes up to entries[5] and the name comparison
        // above would let it run on.
        ASSERT_EQ(entries.size(), 6u);
        EXPECT_EQ(engine->readFile(entries[1]), intro);
        const Bytes menu = engine->readFile(entries[2]);
        // The binary-load marker FF FF, then the load address $0700, low byte first.
        EXPECT_EQ(Bytes(menu.begin(), menu.begin() + 4), (Bytes{0xFF, 0xFF, 0x00, 0x07}));
        for (std::size_t k = 0; k < 3; ++k) {
            // Three entries (loader, intro, menu) precede the programs in the listing, but only
            // the intro does in files.xex: for k = 2, entries[5] is compared with files.xex[3].
            EXPECT_EQ(engine->readFile(entries[3 + k]), files.xex[1 + k].second);
            const NoDosProgram& program = disk.report.programs[k];
            EXPECT_EQ(entries[3 + k].sectorCount, program.lastSector - program.firstSector + 1);
        }
    }
}

}  // namespace
}  // namespace atr::test
