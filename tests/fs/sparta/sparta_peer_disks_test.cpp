// SpartaDOS disks as other tools leave them: directory headers longer than the directory's map,
// SpartaDOS X on 512-byte sectors, and empty files without a sector map.
#include <gtest/gtest.h>

#include "fs/factory.h"
#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_test_util.h"
#include "support/error_of.h"
#include "support/sparta_builder.h"
#include "support/sparta_check.h"

namespace atr {
namespace {

using test::errorOf;
using test::SpartaBuilder;
using namespace test::sparta_util;

SpartaBuilder treeDisk() {
    SpartaBuilder disk(128, 720);
    disk.addFile("A.COM", pattern(300, 1));
    disk.addDirectory("SUB");
    disk.addFile("SUB\\B.COM", pattern(50, 2));
    disk.addFile("C.COM", pattern(10, 3));
    return disk;
}

// A header that claims more bytes than the map holds: the entries end inside what it holds, so
// the directory is read up to that end, with a warning, and its next change writes the header
// right.
TEST(SpartaPeerDisks, DirectoryLongerThanItsMapIsReadToItsEndMark) {
    struct Case {
        const char* directory;
        const char* warning;
    };
    const Case cases[] = {
        {"",
         "root directory: its header says 4071 bytes, its sector map holds 128; read up to "
         "its end mark"},
        {"SUB",
         "directory SUB: its header says 4071 bytes, its sector map holds 128; read up to "
         "its end mark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        SpartaBuilder disk = treeDisk();
        putLe24(disk.sector(disk.dataSectors(c.directory)[0]).data() + 3, 4071);
        const auto fs = openFileSystem(disk.image());
        EXPECT_EQ(fs->openWarnings, std::vector<std::string>{c.warning});
        const auto entries = fs->listDirectory(false);
        EXPECT_EQ(pathsOf(entries),
                  (std::vector<std::string>{"A.COM", "SUB", "SUB\\B.COM", "C.COM"}));
        EXPECT_EQ(fs->readFile(entryAt(entries, "SUB\\B.COM")), pattern(50, 2));

        fs->writeFile(c.directory, "NEW.DAT", pattern(20, 4), {});
        EXPECT_EQ(test::checkSpartaDisk(disk.image()), std::vector<std::string>{});
        const auto again = openFileSystem(disk.image());
        EXPECT_TRUE(again->openWarnings.empty());
        const std::string path = std::string(c.directory) + (*c.directory ? "\\" : "") + "NEW.DAT";
        EXPECT_EQ(again->readFile(entryAt(again->listDirectory(false), path)), pattern(20, 4));
    }
}

// Without an end mark in the sectors the map gives, entries would be missing: still unreadable.
TEST(SpartaPeerDisks, DirectoryWithoutAnEndMarkInItsSectorsStaysUnreadable) {
    SpartaBuilder disk(128, 720);
    for (const char* name : {"A", "B", "C", "D"})  // header and 4 entries: 115 of 128 bytes
        disk.addFile(name, pattern(10));
    putLe24(disk.sector(disk.dataSectors("")[0]).data() + 3, 4071);
    SpartaFs fs(disk.image());
    EXPECT_EQ(errorOf([&] { fs.listDirectory(false); }),
              "file is shorter than its directory entry");
}

// SpartaDOS X formats 512-byte sectors with 0x40 at boot byte 7 and size code 1 at byte 31.
TEST(SpartaPeerDisks, SpartaDosXWith512ByteSectorsIsReadAndNeverChanged) {
    SpartaBuilder disk(512, 720, 0x21);
    disk.addDirectory("FOO");
    disk.addFile("FOO\\X.COM", pattern(1000, 1));
    disk.addFile("BIG.DAT", pattern(300 * 512, 2));  // two maps of 254 sectors each
    disk.addFile("OLD.DAT", pattern(10, 3), {}, 0x10);
    const auto fs = openFileSystem(disk.image());
    ASSERT_NE(dynamic_cast<SpartaFs*>(fs.get()), nullptr);
    EXPECT_EQ(fs->dosName(), "SpartaDOS X file system");
    EXPECT_TRUE(fs->isReadOnly());
    const auto entries = fs->listDirectory(true);
    EXPECT_EQ(pathsOf(entries),
              (std::vector<std::string>{"FOO", "FOO\\X.COM", "BIG.DAT", "OLD.DAT"}));
    EXPECT_EQ(entryAt(entries, "BIG.DAT").sectorCount, 302u);
    EXPECT_EQ(fs->readFile(entryAt(entries, "BIG.DAT")), pattern(300 * 512, 2));
    EXPECT_EQ(fs->readFile(entryAt(entries, "FOO\\X.COM")), pattern(1000, 1));

    const Bytes before = disk.image().data;
    const std::string refused = "SpartaDOS disks with 512-byte sectors are read-only";
    EXPECT_EQ(errorOf([&] { fs->writeFile("", "NEW", {}, {}); }), refused);
    EXPECT_EQ(errorOf([&] { fs->deleteFile(entryAt(entries, "BIG.DAT")); }), refused);
    EXPECT_EQ(errorOf([&] { fs->undeleteFile(entryAt(entries, "OLD.DAT")); }), refused);
    EXPECT_EQ(errorOf([&] { fs->renameFile(entryAt(entries, "BIG.DAT"), "B.DAT"); }), refused);
    EXPECT_EQ(errorOf([&] { fs->makeDirectory("", "NEW", {}); }), refused);
    EXPECT_EQ(errorOf([&] { fs->clearFreeSpace(); }), refused);
    EXPECT_EQ(disk.image().data, before);

    // Byte 7 is 0x40 in the boot code of other disks too: the size code must say 512.
    disk.sector(1)[31] = 0;
    EXPECT_EQ(errorOf([&] { openFileSystem(disk.image()); }), "unknown DOS format");
}

// Some tools write an empty file as an entry without a sector map (first map sector 0).
TEST(SpartaPeerDisks, EmptyFilesWithoutAMapListDeleteUndeleteAndRename) {
    SpartaBuilder disk(128, 720);
    disk.addFile("A.COM", pattern(10));
    const std::uint32_t map = disk.addFile("EMPTY.DAT", {});
    disk.patchEntry("EMPTY.DAT", 1, {0, 0});
    disk.setFree(map, true);
    EXPECT_EQ(test::checkSpartaDisk(disk.image()), std::vector<std::string>{});
    SpartaFs fs(disk.image());
    const std::uint32_t freeSectors = fs.freeSectors();

    const DirEntry empty = entryAt(fs.listDirectory(false), "EMPTY.DAT");
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.sectorCount, 0u);
    EXPECT_FALSE(empty.isDamaged);
    EXPECT_TRUE(fs.readFile(empty).empty());
    fs.renameFile(empty, "NONE.DAT");
    fs.deleteFile(entryAt(fs.listDirectory(false), "NONE.DAT"));
    EXPECT_TRUE(entryAt(fs.listDirectory(true), "NONE.DAT").isDeleted);
    fs.undeleteFile(entryAt(fs.listDirectory(true), "NONE.DAT"));
    EXPECT_FALSE(entryAt(fs.listDirectory(true), "NONE.DAT").isDeleted);
    EXPECT_EQ(fs.freeSectors(), freeSectors);
    EXPECT_EQ(test::checkSpartaDisk(disk.image()), std::vector<std::string>{});
}

}  // namespace
}  // namespace atr
