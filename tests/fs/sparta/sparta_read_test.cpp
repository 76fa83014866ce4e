// SpartaFs reading on disks built in code: maps with holes, dates, status bits, levels, damage.
#include <gtest/gtest.h>

#include <functional>

#include "fs/engines.h"
#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_test_util.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"
#include "support/sparta_builder.h"
#include "support/sparta_check.h"

namespace atr {
namespace {

using test::errorOf;
using test::patternBytes;

using test::SpartaBuilder;
using namespace test::sparta_util;

// Builds small SpartaDOS disks in memory, damages or changes chosen bytes and checks what SpartaFs
// lists and reads. A test adds entries through SpartaBuilder, patches a directory entry, a sector
// map or the boot sector, and opens SpartaFs on the builder's image. Both work on the same image,
// so a patch made after opening must show in the next call. Damage below the root is expected as a
// flag on the entry or an error from its read, while a damaged root makes the listing throw.
TEST(SpartaRead, FactoryTestAndVersionNames) {
    struct Case {
        std::uint8_t signature;
        std::uint8_t version;
        const char* dosName;  // null: not a SpartaDOS disk
    };
    const Case cases[] = {
        {0x80, 0x11, "SpartaDOS 1.1 file system"},
        {0x80, 0x20, "SpartaDOS 2.x/3.x file system"},
        {0x80, 0x21, "SpartaDOS X file system"},
        {0x80, 0x22, nullptr},
        {0x40, 0x20, nullptr},
    };
    for (const Case& c : cases) {
        SpartaBuilder disk(128, 720, c.version);
        // The signature is byte 7 of the boot sector. The last case pairs 0x40 with the good
        // version 0x20, so the signature alone must refuse the disk.
        disk.sector(1)[7] = c.signature;
        const auto fs = trySpartaFs(disk.image());
        if (c.dosName == nullptr) {
            EXPECT_EQ(fs, nullptr) << int(c.signature) << " " << int(c.version);
            continue;
        }
        ASSERT_NE(fs, nullptr);
        EXPECT_EQ(fs->dosName(), c.dosName);
        EXPECT_FALSE(fs->isReadOnly());
        EXPECT_TRUE(fs->hasSubdirectories());
        EXPECT_TRUE(fs->hasTimestamps());
    }
}

TEST(SpartaRead, VolumeNameFreeCountAndSectorSize) {
    SpartaBuilder disk(256, 1440);
    disk.volumeName("GAMES");
    SpartaFs fs(disk.image());
    EXPECT_EQ(fs.volumeName(), "GAMES");
    EXPECT_EQ(fs.freeSectors(), disk.freeSectors());
    EXPECT_EQ(fs.bytesPerDataSector(), 256u);
    disk.volumeName("        ");
    EXPECT_EQ(fs.volumeName(), "");
    // The explicit length carries the zero bytes into the string; the bare literal would end after
    // AB. Zeros and blanks are mixed in the tail, so trimming just one kind from the end would
    // leave some of the other.
    disk.volumeName(std::string("AB\0\0 \0\0\0", 8));
    EXPECT_EQ(fs.volumeName(), "AB");
}

TEST(SpartaRead, ListsTheTreeDepthFirstWithItsFields) {
    SpartaBuilder disk(128, 720);
    disk.addFile("FIRST.COM", patternBytes(300), {1994, 3, 7, 9, 5, 30});
    const std::uint32_t toolsMap = disk.addDirectory("TOOLS", {2001, 12, 31, 23, 59, 58});
    // A 128-byte map spends 4 bytes on links and holds 62 sector numbers, so this length needs a
    // 63rd data sector. Status 0x0F is the live bit 0x08 with three attribute bits.
    disk.addFile("TOOLS\\EDIT.COM", patternBytes(62 * 128 + 1), {}, 0x0F);
    disk.addFile("LAST", {});
    SpartaFs fs(disk.image());
    const auto entries = fs.listDirectory(false);
    std::vector<std::string> paths;
    for (const DirEntry& entry : entries)
        paths.push_back(entry.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"FIRST.COM", "TOOLS", "TOOLS\\EDIT.COM", "LAST"}));

    const DirEntry& first = entries[0];
    EXPECT_EQ(first.size, 300u);
    EXPECT_EQ(first.sectorCount, 4u);  // 3 data sectors and a map
    EXPECT_EQ(first.firstSector, disk.mapSectors("FIRST.COM")[0]);
    EXPECT_EQ(std::vector<int>({first.time.year, first.time.month, first.time.day, first.time.hour,
                                first.time.minute, first.time.second}),
              std::vector<int>({1994, 3, 7, 9, 5, 30}));
    // An entry is located by the map sector of the directory holding it and its index there. Index
    // 0 is the directory's own header, so files start at 1.
    EXPECT_EQ(first.dirLocation, disk.rootMap());
    EXPECT_EQ(first.entryIndex, 1u);
    EXPECT_EQ(first.autorunSlot, -1);

    const DirEntry& tools = entries[1];
    EXPECT_TRUE(tools.isDirectory);
    // The directory's data is 46 bytes, a header and one entry, yet its listed size is 0; its map
    // and data sector are still counted.
    EXPECT_EQ(tools.size, 0u);
    EXPECT_EQ(tools.sectorCount, 2u);
    EXPECT_EQ(tools.firstSector, toolsMap);
    EXPECT_EQ(tools.time.year, 2001);

    const DirEntry& edit = entries[2];
    EXPECT_TRUE(edit.isLocked && edit.isHidden && edit.isArchived);
    EXPECT_EQ(edit.sectorCount, 63u + 2u);  // one byte past a full map needs a second map
    EXPECT_EQ(edit.dirLocation, toolsMap);
    EXPECT_EQ(edit.entryIndex, 1u);
    EXPECT_EQ(fs.readFile(edit), patternBytes(62 * 128 + 1));

    // No date reads back as year 0, and an empty file still owns one map sector.
    EXPECT_EQ(entries[3].time.year, 0);
    EXPECT_EQ(entries[3].sectorCount, 1u);
    EXPECT_EQ(fs.readFile(entries[3]), Bytes{});
    EXPECT_EQ(errorOf([&] { fs.readFile(tools); }), "is a directory");
}

// The live bit 0x08 wins over the deleted bit 0x10, so 0x18 is live. A status with neither bit,
// such as 0x04, is skipped in both listings without ending the scan.
TEST(SpartaRead, StatusBitsDecideLiveDeletedAndEmpty) {
    SpartaBuilder disk(128, 720);
    disk.addFile("LIVE", patternBytes(10));
    disk.addFile("BOTH", patternBytes(10), {}, 0x18);
    disk.addFile("GONE", patternBytes(10), {}, 0x10);
    disk.addFile("EMPTY", patternBytes(10), {}, 0x04);
    disk.addFile("DELDIR", patternBytes(10), {}, 0x31);
    disk.addFile("AFTEREND", patternBytes(10));
    disk.patchEntry("AFTEREND", 0, {0x00});  // a status byte of 0 ends the directory
    SpartaFs fs(disk.image());
    std::vector<std::string> live;
    for (const DirEntry& entry : fs.listDirectory(false))
        live.push_back(entry.fileName);
    EXPECT_EQ(live, (std::vector<std::string>{"LIVE", "BOTH"}));

    const auto all = fs.listDirectory(true);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_FALSE(entryAt(all, "BOTH").isDeleted);
    EXPECT_TRUE(entryAt(all, "GONE").isDeleted);
    // Status 0x31 has the deleted, directory and lock bits set; once an entry is deleted, the
    // other two are not reported.
    const DirEntry& deletedDirectory = entryAt(all, "DELDIR");
    EXPECT_TRUE(deletedDirectory.isDeleted);
    EXPECT_FALSE(deletedDirectory.isDirectory);
    EXPECT_FALSE(deletedDirectory.isLocked);
    // A deleted file whose sectors are untouched still reads.
    EXPECT_EQ(fs.readFile(entryAt(all, "GONE")), patternBytes(10));
}

// Years from 78 up fall in the 1900s, those up to 77 in the 2000s. Times wrap instead of voiding
// the date: 25:61:60 becomes 1:01:00. A month or day out of range clears all six fields, the time
// included.
TEST(SpartaRead, DatesAreTakenOnlyWhenMonthAndDayAreValid) {
    struct Case {
        std::uint8_t day, month, year, hour, minute, second;
        std::vector<int> expected;  // year, month, day, hour, minute, second
    };
    const Case cases[] = {
        {7, 3, 94, 9, 5, 30, {1994, 3, 7, 9, 5, 30}},
        {1, 1, 77, 0, 0, 0, {2077, 1, 1, 0, 0, 0}},
        {1, 1, 78, 0, 0, 0, {1978, 1, 1, 0, 0, 0}},
        {31, 12, 0, 25, 61, 60, {2000, 12, 31, 1, 1, 0}},
        {1, 0, 94, 1, 1, 1, {0, 0, 0, 0, 0, 0}},
        {32, 1, 94, 1, 1, 1, {0, 0, 0, 0, 0, 0}},
        {0, 1, 94, 1, 1, 1, {0, 0, 0, 0, 0, 0}},
        {1, 13, 94, 1, 1, 1, {0, 0, 0, 0, 0, 0}},
    };
    SpartaBuilder disk(128, 720);
    disk.addFile("DATED", patternBytes(1));
    SpartaFs fs(disk.image());
    for (const Case& c : cases) {
        // On disk the date starts at byte 17 of the entry, day first, while expected starts with
        // the year.
        disk.patchEntry("DATED", 17, {c.day, c.month, c.year, c.hour, c.minute, c.second});
        const DirEntry entry = fs.listDirectory(false).at(0);
        EXPECT_EQ(std::vector<int>({entry.time.year, entry.time.month, entry.time.day,
                                    entry.time.hour, entry.time.minute, entry.time.second}),
                  c.expected)
            << int(c.day) << "." << int(c.month) << "." << int(c.year);
    }
}

TEST(SpartaRead, HolesReadAsZerosOnBothSectorSizes) {
    for (const std::uint16_t size : {128, 256}) {
        SpartaBuilder disk(size, 720);
        // The second sector is zeroed in the expected contents and given to the builder as hole 1,
        // so four sectors of contents occupy only 3 data sectors.
        Bytes contents = patternBytes(size * 3 + 5);
        std::fill_n(contents.begin() + size, size, 0);
        disk.addFile("HOLE", contents, {}, 0x08, {1});
        SpartaFs fs(disk.image());
        const DirEntry entry = fs.listDirectory(false).at(0);
        EXPECT_EQ(entry.sectorCount, 4u);  // 3 data sectors and a map
        EXPECT_EQ(fs.readFile(entry), contents) << size;
    }
}

TEST(SpartaRead, SizeAgainstMapLength) {
    SpartaBuilder disk(128, 720);
    disk.addFile("LONGMAP", patternBytes(400));
    disk.addFile("SHORTMAP", patternBytes(200));
    disk.patchEntry("LONGMAP", 3, {100, 0, 0});       // the map lists 4 sectors, the size needs 1
    disk.patchEntry("SHORTMAP", 3, {0x2D, 0x01, 0});  // 301 bytes need 3 sectors, the map has 2
    SpartaFs fs(disk.image());
    const auto entries = fs.listDirectory(false);
    EXPECT_EQ(fs.readFile(entries[0]), patternBytes(100));
    // The listing does not weigh the map against the size, so a map that is too short comes to
    // light only in the read.
    EXPECT_FALSE(entries[1].isDamaged);
    EXPECT_EQ(errorOf([&] { fs.readFile(entries[1]); }),
              "file is shorter than its directory entry");
}

TEST(SpartaRead, DamagedMapsMarkTheEntryAndFailTheRead) {
    SpartaBuilder disk(128, 720);
    disk.addFile("LOOP", patternBytes(62 * 128 + 10));
    disk.addFile("OFFDISK", patternBytes(200));
    disk.addFile("BADDATA", patternBytes(200));
    disk.addDirectory("LOOPDIR");
    disk.addFile("AFTER", patternBytes(5));
    const auto loopMaps = disk.mapSectors("LOOP");
    // Bytes 0-1 of a map name the next map; sector numbers start at byte 4. LOOP has 63 data
    // sectors and so two maps, and this link makes their chain endless.
    putLe16(&disk.sector(loopMaps[1])[0], loopMaps[0]);  // the second map points back
    putLe16(&disk.sector(disk.mapSectors("OFFDISK")[0])[0], 721);
    putLe16(&disk.sector(disk.mapSectors("BADDATA")[0])[6], 60000);
    putLe16(&disk.sector(disk.mapSectors("LOOPDIR")[0])[0], disk.mapSectors("LOOPDIR")[0]);
    SpartaFs fs(disk.image());
    const auto entries = fs.listDirectory(false);
    ASSERT_EQ(entries.size(), 5u);
    for (const char* name : {"LOOP", "OFFDISK", "LOOPDIR"}) {
        const DirEntry& entry = entryAt(entries, name);
        EXPECT_TRUE(entry.isDamaged) << name;
        EXPECT_EQ(entry.sectorCount, 0u) << name;
    }
    EXPECT_EQ(errorOf([&] { fs.readFile(entryAt(entries, "LOOP")); }), "damaged sector map");
    EXPECT_EQ(errorOf([&] { fs.readFile(entryAt(entries, "OFFDISK")); }), "damaged sector map");
    // For a file, the listing walks the maps without checking the data sectors they name, so a bad
    // number leaves the entry unflagged and fails the read.
    EXPECT_FALSE(entryAt(entries, "BADDATA").isDamaged);
    EXPECT_EQ(errorOf([&] { fs.readFile(entryAt(entries, "BADDATA")); }), "damaged sector map");
    EXPECT_EQ(fs.readFile(entryAt(entries, "AFTER")), patternBytes(5));
}

// Listing a directory means reading its data, so unlike a file it is flagged for a bad data sector
// too, and a zero in its map is damage, not a hole. The header's length must cover at least its
// own 23 bytes and at most 65536; 22 and 65537 lie just outside.
TEST(SpartaRead, DamagedDirectories) {
    struct Case {
        const char* what;
        std::function<void(SpartaBuilder&)> damage;
    };
    const Case cases[] = {
        {"header length 22", [](SpartaBuilder& d) { d.sector(d.dataSectors("SUB")[0])[3] = 22; }},
        {"header length 65537",
         [](SpartaBuilder& d) { putLe24(&d.sector(d.dataSectors("SUB")[0])[3], 65537); }},
        {"no data sector",
         [](SpartaBuilder& d) { putLe16(&d.sector(d.mapSectors("SUB")[0])[4], 0); }},
        {"data sector off the disk",
         [](SpartaBuilder& d) { putLe16(&d.sector(d.mapSectors("SUB")[0])[4], 721); }},
    };
    for (const Case& c : cases) {
        SpartaBuilder disk(128, 720);
        disk.addDirectory("SUB");
        disk.addFile("SUB\\INNER", patternBytes(3));
        disk.addFile("NEXT", patternBytes(3));
        c.damage(disk);
        SpartaFs fs(disk.image());
        const auto entries = fs.listDirectory(false);
        // INNER is missing, but the scan goes on past the damaged directory to NEXT.
        ASSERT_EQ(entries.size(), 2u) << c.what;
        EXPECT_EQ(entries[1].path, "NEXT") << c.what;
        EXPECT_TRUE(entries[0].isDirectory) << c.what;
        EXPECT_TRUE(entries[0].isDamaged) << c.what;
        EXPECT_EQ(errorOf([&] { fs.writeFile("SUB", "X", {}, {}); }), "damaged directory")
            << c.what;
    }
}

TEST(SpartaRead, DamagedRootEndsTheListing) {
    SpartaBuilder disk(128, 720);
    SpartaFs fs(disk.image());
    // Bytes 9-10 of the boot sector name the root's map. The root has no entry to carry a damage
    // flag, so the listing throws: 0 names no map, and 800 lies past sector 720.
    putLe16(&disk.sector(1)[9], 0);
    EXPECT_EQ(errorOf([&] { fs.listDirectory(false); }), "damaged directory");
    putLe16(&disk.sector(1)[9], 800);
    EXPECT_EQ(errorOf([&] { fs.listDirectory(false); }), "damaged sector map");
}

// Levels 1-16 below the root are listed with their contents; level 17 only as an entry.
TEST(SpartaRead, ListsSixteenLevelsBelowTheRoot) {
    SpartaBuilder disk(128, 720);
    std::string path = "D1";
    disk.addDirectory(path);
    for (int level = 2; level <= 17; ++level) {
        path += "\\D" + std::to_string(level);
        disk.addDirectory(path);
    }
    disk.addFile(path + "\\HIDDEN", patternBytes(1));
    SpartaFs fs(disk.image());
    const auto entries = fs.listDirectory(false);
    // HIDDEN lies in D17, which is not entered, so D17 itself comes last. Reaching the depth limit
    // is not damage and leaves the flag off.
    ASSERT_EQ(entries.size(), 17u);
    EXPECT_EQ(entries.back().path, path);
    EXPECT_FALSE(entries.back().isDamaged);
    EXPECT_EQ(test::readSpartaFiles(disk.image()).size(), 17u);  // the plain reader agrees
    EXPECT_EQ(test::checkSpartaDisk(disk.image()), std::vector<std::string>{});
}

TEST(SpartaRead, DirectoriesLinkedInCirclesAreEnteredOnce) {
    SpartaBuilder disk(128, 720);
    disk.addDirectory("A");
    disk.addDirectory("A\\B");
    disk.addFile("A\\B\\F", patternBytes(1));
    disk.addDirectory("SELF");
    // B links back to A (a loop), and SELF to itself.
    disk.patchEntry("A\\B\\F", 0, {0x28});
    // Status 0x28, live plus directory, has made F a directory, and now its map is A's. The high
    // byte is written as 0, so the map must lie below sector 256.
    disk.patchEntry("A\\B\\F", 1, {static_cast<std::uint8_t>(disk.mapSectors("A")[0]), 0});
    // The root counts as entered from the start, so SELF, given the root's map, is listed without
    // contents.
    disk.patchEntry("SELF", 1, {static_cast<std::uint8_t>(disk.rootMap()), 0});
    SpartaFs fs(disk.image());
    std::vector<std::string> paths;
    for (const DirEntry& entry : fs.listDirectory(false))
        paths.push_back(entry.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"A", "A\\B", "A\\B\\F", "SELF"}));
}

// Many entries naming the same directories would list an exponential tree without the
// once-per-directory rule.
TEST(SpartaRead, CrossLinkedDirectoriesCannotMultiplyTheListing) {
    SpartaBuilder disk(128, 2000);
    std::vector<std::string> levels = {"L0"};
    disk.addDirectory("L0");
    for (int level = 1; level < 16; ++level) {
        levels.push_back(levels.back() + "\\L" + std::to_string(level));
        disk.addDirectory(levels.back());
    }
    // The first 15 directories each get eight more entries naming their child's map. The child is
    // entered through its own, earlier entry, so each copy adds one line: 16 directories and 15 *
    // 8 copies make 136 entries. Entering all nine at each level would reach the last directory
    // 9^15 times.
    for (std::size_t level = 0; level + 1 < levels.size(); ++level) {
        const std::uint32_t next = disk.mapSectors(levels[level + 1])[0];
        for (int copy = 0; copy < 8; ++copy) {
            const std::string name = levels[level] + "\\X" + std::to_string(copy);
            disk.addFile(name, {});
            disk.patchEntry(name, 0, {0x28});
            disk.patchEntry(
                name, 1, {static_cast<std::uint8_t>(next), static_cast<std::uint8_t>(next >> 8)});
        }
    }
    SpartaFs fs(disk.image());
    EXPECT_LT(fs.listDirectory(false).size(), 200u);
}

// A map naming sectors 1-3 of a 256-byte disk, which hold only 128 bytes, reads what they hold.
TEST(SpartaRead, ShortBootSectorsInAMapStayInRange) {
    SpartaBuilder disk(256, 720);
    disk.addFile("BOOT", patternBytes(600));
    const auto map = disk.mapSectors("BOOT")[0];
    // BOOT's first data sector becomes sector 1, which has 128 bytes where the read expects 256.
    putLe16(&disk.sector(map)[4], 1);
    putLe16(&disk.sector(1)[9], 2);  // and a root map in a short sector
    SpartaFs fs(disk.image());
    EXPECT_EQ(errorOf([&] { fs.listDirectory(false); }), "damaged directory");
    putLe16(&disk.sector(1)[9], disk.rootMap());
    const Bytes contents = fs.readFile(fs.listDirectory(false).at(0));
    EXPECT_EQ(Bytes(contents.begin(), contents.begin() + 128),
              Bytes(disk.sector(1).begin(), disk.sector(1).end()));
    // The missing half reads as zeros, which keeps the next sector's data at offset 256.
    EXPECT_EQ(Bytes(contents.begin() + 128, contents.begin() + 256), Bytes(128, 0));
}

}  // namespace
}  // namespace atr
