// Changing DOS 2 family volumes: chains, entries, free maps, delete and undelete, MyDOS
// directories, clearing, and the refusals.
#include <gtest/gtest.h>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_test_util.h"
#include "support/dos2_builder.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"

namespace atr::test {
namespace {

// Runs writes, replacements, deletes, undeletes, renames and directory changes against images made
// by Dos2Builder, then checks both the raw bytes and what can be read back. The builder and the
// opened file system work on the same image, so a test can write through one and look through the
// other. After successful changes expectConsistent checks the volume; refusals are mostly checked
// by their message and by comparing the whole image with a copy taken before. The tests pass the
// value-initialized time below wherever a call wants a date.
const fileTime noDate{};

TEST(Dos2Write, SmallFilesTakeWholeSectorsWithTheirSlotInTheLinks) {
    Dos2Builder disk(Dos2Variant::Dos2);
    auto fs = disk.open();
    // An empty file still takes one sector, whose count byte is 0. The four files need 1 + 1 + 1 +
    // 2 = 5 sectors.
    fs->writeFile("", "EMPTY", {}, noDate);
    fs->writeFile("", "A.COM", Bytes(5, 1), noDate);
    fs->writeFile("", "B.COM", Bytes(5, 2), noDate);
    fs->writeFile("", "TWO.DAT", patternBytes(250), noDate);
    expectConsistent(*fs);

    const auto entries = fs->listDirectory(false);
    const DirEntry& empty = entryNamed(entries, "EMPTY");
    EXPECT_EQ(empty.firstSector, 4u);  // the lowest free sector
    EXPECT_EQ(empty.sectorCount, 1u);
    EXPECT_EQ(disk.sector(4)[127], 0);
    const DirEntry& two = entryNamed(entries, "TWO.DAT");
    EXPECT_EQ(two.sectorCount, 2u);
    EXPECT_EQ(two.entryIndex, 3u);
    // Sectors 4, 5 and 6 went to the three files before it, one each.
    EXPECT_EQ(two.firstSector, 7u);
    const auto first = disk.sector(7);
    const auto second = disk.sector(8);
    // +125 slot x 4 and link bits 9-8, +126 link bits 7-0, +127 data bytes
    EXPECT_EQ((std::vector<int>{first[125], first[126], first[127]}),
              (std::vector<int>{12, 8, 125}));
    // Link 0 ends the chain. 250 bytes fill both sectors exactly, and no empty third sector is
    // added.
    EXPECT_EQ((std::vector<int>{second[125], second[126], second[127]}),
              (std::vector<int>{12, 0, 125}));
    EXPECT_EQ(fs->readFile(two), patternBytes(250));
    EXPECT_EQ(fs->freeSectors(), 707u - 5u);
}

TEST(Dos2Write, ReplacingReusesSlotAndSectors) {
    Dos2Builder disk(Dos2Variant::Dos2);
    auto fs = disk.open();
    fs->writeFile("", "A.COM", patternBytes(300, 1), noDate);
    fs->writeFile("", "B.COM", patternBytes(10, 2), noDate);
    // The new contents need two sectors where the old ones had three, so one sector must go back
    // to the free map.
    fs->writeFile("", "A.COM", patternBytes(200, 3), noDate);
    expectConsistent(*fs);
    const auto entries = fs->listDirectory(true);
    // Deleted entries are listed too, so a count of 2 proves that the old A.COM was overwritten in
    // its slot and not left behind as a deleted entry.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "A.COM");
    EXPECT_EQ(entries[0].firstSector, 4u);
    EXPECT_EQ(fs->readFile(entries[0]), patternBytes(200, 3));
    // Two sectors for the new A.COM and one for B.COM.
    EXPECT_EQ(fs->freeSectors(), 707u - 3u);
}

// The write side of the DOS 1 count byte: 0 and 1 number the full sectors, and the last one
// carries 0x80 plus its 50 bytes.
TEST(Dos2Write, Dos1CountsCarrySequenceNumbers) {
    Dos2Builder disk(Dos2Variant::Dos1);
    auto fs = disk.open();
    fs->writeFile("", "THREE.DAT", patternBytes(300), noDate);
    expectConsistent(*fs);
    const DirEntry file = fs->listDirectory(false)[0];
    const auto chain = fs->walkChain(file.firstSector, false).sectors;
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(disk.sector(chain[0])[127], 0x00);
    EXPECT_EQ(disk.sector(chain[1])[127], 0x01);
    EXPECT_EQ(disk.sector(chain[2])[127], 0x80 + 50);
    // Sector 361 starts with the first directory entry. DOS 1 gets flag 0x40, where other tests
    // here see 0x42 or 0x46.
    EXPECT_EQ(disk.sector(361)[0], 0x40);
    EXPECT_EQ(fs->readFile(file), patternBytes(300));
}

TEST(Dos2Write, WrittenFilesSurviveASaveAndLoad) {
    struct Case {
        Dos2Variant variant;
        std::uint16_t sectorSize;
        std::uint32_t sectorCount;
        std::uint32_t clusterSize;
    };
    const Case cases[] = {
        {Dos2Variant::Dos1, 128, 720, 1},    {Dos2Variant::Dos2, 256, 720, 1},
        {Dos2Variant::Dos25, 128, 1040, 1},  {Dos2Variant::MyDos, 128, 720, 1},
        {Dos2Variant::MyDos, 256, 3000, 1},  {Dos2Variant::MyDos, 512, 1000, 1},
        {Dos2Variant::LiteDos, 128, 720, 2}, {Dos2Variant::LiteDos, 256, 2000, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.variant) * 100000 + c.sectorCount);
        Dos2Builder disk(c.variant, c.sectorSize, c.sectorCount, c.clusterSize);
        auto fs = disk.open();
        // 252, 253 and 254 lie around the 253 data bytes of a 256-byte sector. At 125 bytes a
        // sector the whole set takes 363 sectors, so it also fits the 720-sector disks.
        const std::size_t sizes[] = {0, 1, 252, 253, 254, 4000, 40000};
        for (std::size_t size : sizes) {
            fs->writeFile("", "F" + std::to_string(size), patternBytes(size, size), noDate);
        }
        expectConsistent(*fs);
        DiskImage reloaded;
        reloaded.loadBytes(disk.atrBytes());
        // A second file system on a freshly loaded image knows only what reached the disk bytes.
        // State held in the first one cannot hide a missing write.
        Dos2Fs again(reloaded, c.variant);
        const auto entries = again.listDirectory(false);
        ASSERT_EQ(entries.size(), std::size(sizes));
        // On an empty volume slots are filled in the order of writing, so entry i belongs to
        // sizes[i].
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(again.readFile(entries[i]), patternBytes(sizes[i], sizes[i])) << sizes[i];
        }
    }
}

TEST(Dos2Write, LockedFilesAndDirectoriesAreNotReplaced) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addFile("KEEP.COM", patternBytes(10));
    // Sets the lock bit directly in the entry and leaves the in-use bits as they are.
    disk.entry("KEEP.COM")[0] |= 0x20;
    disk.addDirectory("GAMES");
    auto fs = disk.open();
    // Taken after all setup, so that the comparison at the end covers just the three refused
    // calls.
    const Bytes before = disk.image().data;
    EXPECT_EQ(errorOf([&] { fs->writeFile("", "KEEP.COM", Bytes(3), noDate); }),
              "file is locked: KEEP.COM");
    EXPECT_EQ(errorOf([&] { fs->writeFile("", "GAMES", Bytes(3), noDate); }),
              "a directory with this name exists: GAMES");
    EXPECT_EQ(errorOf([&] { fs->deleteFile(entryNamed(fs->listDirectory(false), "KEEP.COM")); }),
              "file is locked: KEEP.COM");
    EXPECT_EQ(disk.image().data, before);
}

TEST(Dos2Write, FailedWriteKeepsTheFileItWasToReplace) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("OLD.DAT", patternBytes(1000));
    auto fs = disk.open();
    const Bytes before = disk.image().data;
    // 708 sectors are one more than an empty volume offers. Giving back the 8 sectors of OLD.DAT
    // cannot make room, so the write has to fail and OLD.DAT must stay as it was.
    EXPECT_EQ(errorOf([&] { fs->writeFile("", "OLD.DAT", Bytes(708 * 125), noDate); }),
              "disk full");
    EXPECT_EQ(disk.image().data, before);

    // With OLD.DAT these make 64 entries, which fills the directory. Hundreds of sectors are still
    // free, so the next write fails for want of a slot and not of space.
    for (int n = 0; n < 63; ++n)
        disk.addFile("F" + std::to_string(n), Bytes{1});
    const Bytes full = disk.image().data;
    EXPECT_EQ(errorOf([&] { fs->writeFile("", "NEW.DAT", Bytes{1}, noDate); }), "directory full");
    EXPECT_EQ(disk.image().data, full);
}

TEST(Dos2Write, DeleteThenUndeleteRestoresTheFile) {
    Dos2Builder disk(Dos2Variant::Dos25);
    disk.addFile("Z.COM", patternBytes(20));
    disk.addFile("A.COM", patternBytes(2000));
    disk.addFile("B.COM", patternBytes(100));
    auto fs = disk.open();
    const Bytes before = disk.image().data;
    fs->deleteFile(entryNamed(fs->listDirectory(false), "A.COM"));
    expectConsistent(*fs);
    // Deleting leaves 0x80 in the flag byte and keeps the rest of the entry, which undelete needs
    // to find the chain again.
    EXPECT_EQ(disk.entry("A.COM")[0], 0x80);
    // The 16 sectors of A.COM are free again; Z.COM and B.COM hold one each.
    EXPECT_EQ(fs->freeSectors(), 1010u - 2u);
    fs->undeleteFile(entryNamed(fs->listDirectory(true), "A.COM"));
    expectConsistent(*fs);
    // Equality of the whole image shows that delete and undelete cancel out in the directory, the
    // free map and the data sectors.
    EXPECT_EQ(disk.image().data, before);

    // C takes the slot of Z and the sectors of Z and A.
    fs->deleteFile(entryNamed(fs->listDirectory(false), "Z.COM"));
    fs->deleteFile(entryNamed(fs->listDirectory(false), "A.COM"));
    // 200 bytes need two sectors: the one of Z.COM and the first of A.COM. The slot of Z.COM is
    // the lower one, so the deleted entry of A.COM survives to be tried.
    fs->writeFile("", "C.COM", Bytes(200), noDate);
    // Kept by value, because the listing it comes from is a temporary that ends with this
    // statement.
    const DirEntry deleted = entryNamed(fs->listDirectory(true), "A.COM");
    const Bytes afterWrite = disk.image().data;
    EXPECT_EQ(errorOf([&] { fs->undeleteFile(deleted); }), "cannot undelete, sectors were reused");
    EXPECT_EQ(disk.image().data, afterWrite);
}

TEST(Dos2Write, RefusalsOfDeleteUndeleteAndRename) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addFile("A.COM", patternBytes(300));
    disk.addFile("B.COM", patternBytes(10));
    disk.addFile("C.COM", patternBytes(10));
    disk.addFile("LOOP.COM", patternBytes(300));
    auto fs = disk.open();
    fs->deleteFile(entryNamed(fs->listDirectory(false), "B.COM"));
    fs->deleteFile(entryNamed(fs->listDirectory(false), "LOOP.COM"));
    // The second sector now links to the first. This is done after the delete, so the file is
    // deleted with a whole chain and only undelete meets the loop.
    disk.sector(disk.sectorsOf("LOOP.COM")[1])[126] =
        static_cast<std::uint8_t>(disk.sectorsOf("LOOP.COM")[0]);
    // Frees the name C.COM and leaves two entries called B.COM: the deleted one in slot 1 and the
    // live one in slot 2.
    fs->renameFile(entryNamed(fs->listDirectory(false), "C.COM"), "B.COM");
    const auto all = fs->listDirectory(true);
    // Picked by position because the name alone no longer tells the two entries apart. The
    // assertion below confirms that it is the deleted one.
    const DirEntry& deletedB = all[1];
    ASSERT_TRUE(deletedB.isDeleted);
    const Bytes before = disk.image().data;

    EXPECT_EQ(errorOf([&] { fs->deleteFile(deletedB); }), "file already deleted");
    EXPECT_EQ(errorOf([&] { fs->undeleteFile(entryNamed(all, "A.COM")); }), "file is not deleted");
    // The live B.COM blocks this. Undeleting would give the directory two live files of one name.
    EXPECT_EQ(errorOf([&] { fs->undeleteFile(deletedB); }), "a file with this name exists");
    EXPECT_EQ(errorOf([&] { fs->undeleteFile(entryNamed(all, "LOOP.COM")); }),
              "cannot undelete, sector chain is broken");
    EXPECT_EQ(errorOf([&] { fs->renameFile(entryNamed(all, "A.COM"), "B.COM"); }),
              "a file with this name exists: B.COM");
    EXPECT_EQ(disk.image().data, before);

    // Renaming a file to its own name is no clash, so the file itself must be left out of the
    // search for duplicates.
    fs->renameFile(entryNamed(all, "A.COM"), "A.COM");
    fs->renameFile(entryNamed(all, "A.COM"), "LOOP.COM");  // a deleted name is free
    EXPECT_EQ(fs->listDirectory(false)[0].path, "LOOP.COM");
    expectConsistent(*fs);
}

TEST(Dos2Write, MyDosDirectories) {
    Dos2Builder disk(Dos2Variant::MyDos);
    auto fs = disk.open();
    fs->makeDirectory("", "GAMES", noDate);
    // Making a directory that exists already succeeds and adds nothing, as the listing below shows
    // with a single GAMES.
    fs->makeDirectory("", "GAMES", noDate);
    fs->makeDirectory("games", "OLD", noDate);
    fs->writeFile("GAMES\\OLD", "PAC.COM", patternBytes(500), noDate);
    expectConsistent(*fs);
    auto entries = fs->listDirectory(false);
    EXPECT_EQ(pathsOf(entries),
              (std::vector<std::string>{"GAMES", "GAMES\\OLD", "GAMES\\OLD\\PAC.COM"}));
    EXPECT_EQ(entries[0].firstSector, 4u);
    // A directory takes 8 sectors, here 4 to 11, and its entry has flag 0x10.
    EXPECT_EQ(entries[0].sectorCount, 8u);
    EXPECT_EQ(disk.sector(361)[0], 0x10);
    // Two directories of 8 sectors and one file of 500 bytes, which is 4 sectors.
    EXPECT_EQ(fs->freeSectors(), 708u - 16u - 4u);
    EXPECT_EQ(errorOf([&] { fs->makeDirectory("GAMES\\OLD", "PAC.COM", noDate); }),
              "a file with this name exists: PAC.COM");
    EXPECT_EQ(errorOf([&] { fs->writeFile("NOPE", "X", {}, noDate); }),
              "directory not found: NOPE");

    EXPECT_EQ(errorOf([&] { fs->deleteFile(entries[1]); }), "directory not empty");
    fs->deleteFile(entries[2]);
    // The deleted PAC.COM is still in its slot but does not count, so the directory passes as
    // empty.
    fs->deleteFile(entryNamed(fs->listDirectory(false), "GAMES\\OLD"));
    expectConsistent(*fs);
    // The sectors of GAMES\OLD and of PAC.COM are free again and only the 8 of GAMES stay taken.
    EXPECT_EQ(fs->freeSectors(), 708u - 8u);
}

// Deleting clears a directory's flag to 0x80 but keeps its count of 8 and its sectors: undeleted,
// it is a directory again, not a file of directory bytes. An 8-sector file stays a file.
TEST(Dos2Write, UndeletedDirectoryIsADirectoryAgain) {
    Dos2Builder disk(Dos2Variant::MyDos);
    const std::uint32_t games = disk.addDirectory("GAMES");
    disk.addFile("GAMES\\PAC.COM", patternBytes(500, 1));
    disk.addFile("EIGHT.DAT", patternBytes(8 * 125, 2));
    auto fs = disk.open();
    const std::uint32_t freeBefore = fs->freeSectors();
    // Contents go first, since a directory that still holds a live file cannot be deleted. On the
    // way back the order is reversed: GAMES must be a directory again before the path of PAC.COM
    // leads anywhere.
    fs->deleteFile(entryNamed(fs->listDirectory(false), "GAMES\\PAC.COM"));
    fs->deleteFile(entryNamed(fs->listDirectory(false), "GAMES"));
    fs->deleteFile(entryNamed(fs->listDirectory(false), "EIGHT.DAT"));

    fs->undeleteFile(entryNamed(fs->listDirectory(true), "GAMES"));
    fs->undeleteFile(entryNamed(fs->listDirectory(true), "EIGHT.DAT"));
    // Offsets 0 and 16 are the flags of slots 0 and 1. Both entries have a count of 8, so the
    // count alone cannot tell the directory from the file.
    EXPECT_EQ((std::vector<int>{disk.sector(361)[0], disk.sector(361)[16]}),
              (std::vector<int>{0x10, 0x42}));
    fs->undeleteFile(entryNamed(fs->listDirectory(true), "GAMES\\PAC.COM"));
    EXPECT_EQ(fs->freeSectors(), freeBefore);
    const auto entries = fs->listDirectory(false);
    EXPECT_TRUE(entryNamed(entries, "GAMES").isDirectory);
    EXPECT_EQ(fs->readFile(entryNamed(entries, "GAMES\\PAC.COM")), patternBytes(500, 1));
    EXPECT_EQ(fs->readFile(entryNamed(entries, "EIGHT.DAT")), patternBytes(8 * 125, 2));
    expectConsistent(*fs);

    // A sector taken in between: refused like a file's.
    fs->deleteFile(entryNamed(entries, "GAMES\\PAC.COM"));
    fs->deleteFile(entryNamed(fs->listDirectory(false), "GAMES"));
    // One of the eight sectors, the fourth, is marked as taken while its contents stay intact.
    // That alone must be enough to refuse.
    dos2SetFree(disk.image(), Dos2Variant::MyDos, games + 3, false);
    EXPECT_EQ(errorOf([&] { fs->undeleteFile(entryNamed(fs->listDirectory(true), "GAMES")); }),
              "cannot undelete, sectors were reused");
}

TEST(Dos2Write, DirectoriesNeedEightContiguousSectors) {
    Dos2Builder disk(Dos2Variant::MyDos);
    // Leave only runs of seven free sectors.
    for (std::uint32_t s = 4; s <= 720; s += 8)
        dos2SetFree(disk.image(), Dos2Variant::MyDos, s, false);
    // The loop changed single sectors in the map, so the free count is worked out anew before the
    // volume is opened. More than 600 sectors remain free; what is missing is a run of eight.
    dos2RecountFree(disk.image(), Dos2Variant::MyDos);
    auto fs = disk.open();
    EXPECT_EQ(errorOf([&] { fs->makeDirectory("", "D", noDate); }),
              "disk full (a directory needs 8 contiguous sectors)");
}

TEST(Dos2Write, ClearFreeSpaceZeroesFreeSectorsAndTheDeletedTail) {
    Dos2Builder disk(Dos2Variant::Dos2);
    for (const char* name : {"A", "B", "C", "D", "E"})
        disk.addFile(name, patternBytes(200));
    disk.deleteEntry("B");
    disk.deleteEntry("D");
    disk.deleteEntry("E");
    auto fs = disk.open();
    // The deleted B lies before the live C, so its slot must stay: a zero flag there would end the
    // directory and hide C. D and E lie after the last live entry and can be zeroed.
    fs->clearFreeSpace();
    expectConsistent(*fs);
    const auto entries = fs->listDirectory(true);
    EXPECT_EQ(pathsOf(entries), (std::vector<std::string>{"A", "B", "C"}));
    // Slots 3 to 63 are checked on the raw bytes, since the listing stops at slot 3 and would not
    // show leftovers behind it.
    for (std::uint32_t n = 3; n < 64; ++n) {
        const std::uint8_t* slot = disk.sector(361 + n / 8).data() + (n % 8) * 16;
        EXPECT_TRUE(std::all_of(slot, slot + 16, [](std::uint8_t b) { return b == 0; })) << n;
    }
    // The entry of B is still listed as deleted, but its sectors were free and are now zero
    // throughout, link bytes included.
    for (std::uint32_t s : disk.sectorsOf("B")) {
        const auto bytes = disk.sector(s);
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(fs->readFile(entries[2]), patternBytes(200));
}

TEST(Dos2Write, DosSysPointsTheBootSectorAtItself) {
    Dos2Builder dd(Dos2Variant::Dos2, 256);
    // Takes the first three data sectors (600 bytes at 253 each), so DOS.SYS cannot start at the
    // lowest sector and a fixed start value in the boot sector would be noticed.
    dd.addFile("X", Bytes(600));
    auto fs = dd.open();
    fs->writeFile("", "DOS.SYS", patternBytes(5000), noDate);
    const DirEntry dos = entryNamed(fs->listDirectory(false), "DOS.SYS");
    EXPECT_EQ(dd.sector(1)[14], 2);
    // The start sector is stored low byte first at offsets 15 and 16.
    EXPECT_EQ(le16(dd.sector(1).data() + 15), dos.firstSector);

    Dos2Builder dos1(Dos2Variant::Dos1);
    auto fs1 = dos1.open();
    fs1->writeFile("", "DOS.SYS", patternBytes(500), noDate);
    EXPECT_EQ(dos1.sector(1)[14], 0xFF);
    // DOS 1 has this word one byte further on, at offset 16.
    EXPECT_EQ(le16(dos1.sector(1).data() + 16), 2u);

    Dos2Builder lite(Dos2Variant::LiteDos, 128, 720, 4);
    // A copy of the bytes, because sector() gives a view that would change along with the image.
    // On LiteDOS, writing DOS.SYS must leave the boot sector alone.
    const Bytes boot(lite.sector(1).begin(), lite.sector(1).end());
    lite.open()->writeFile("", "DOS.SYS", patternBytes(500), noDate);
    EXPECT_EQ(Bytes(lite.sector(1).begin(), lite.sector(1).end()), boot);
}

TEST(Dos2Write, FileNumberLinksStayBelowSector1024) {
    // A MyDOS volume whose first file uses file-number links keeps that link format.
    Dos2Builder narrow(Dos2Variant::MyDos, 128, 1440);
    narrow.addFile("FIRST.COM", Bytes(10), {0x42, {}});
    auto fs = narrow.open();
    // Guards the setup: with 16-bit links the limit tested below would not apply.
    ASSERT_FALSE(fs->usesWideLinks());
    // Sectors 4-1023 without the VTOC (359-360), the directory and FIRST.COM.
    const std::uint32_t below1024 = 1020 - 10 - 1;
    const Bytes before = narrow.image().data;
    // One byte more than 1009 sectors can hold. Sectors above 1023 are still free, but a 10-bit
    // link cannot name them, so the disk counts as full.
    EXPECT_EQ(errorOf([&] { fs->writeFile("", "BIG", Bytes(125 * below1024 + 1), noDate); }),
              "disk full");
    EXPECT_EQ(narrow.image().data, before);
    fs->writeFile("", "FITS", patternBytes(125 * below1024), noDate);
    expectConsistent(*fs);
    EXPECT_EQ(fs->readFile(entryNamed(fs->listDirectory(false), "FITS")),
              patternBytes(125 * below1024));

    // An empty one of that size uses 16-bit links and the whole disk.
    Dos2Builder wide(Dos2Variant::MyDos, 128, 1440);
    auto wideFs = wide.open();
    // 1400 sectors cannot be had below 1024, so this write succeeds only if the links reach into
    // the upper part of the disk.
    wideFs->writeFile("", "BIG", patternBytes(125 * 1400), noDate);
    expectConsistent(*wideFs);
    EXPECT_EQ(wide.sector(361)[0], 0x46);
    EXPECT_EQ(wideFs->readFile(wideFs->listDirectory(false)[0]), patternBytes(125 * 1400));
}

TEST(Dos2Write, FileNumberSlotsStopAt64) {
    Dos2Builder disk(Dos2Variant::LiteDos, 128, 720, 8);
    auto fs = disk.open();
    for (int n = 0; n < 64; ++n)
        fs->writeFile("", "F" + std::to_string(n), Bytes{1}, noDate);
    // The slot number has six bits in the link bytes, so slot 63 is the last usable one, although
    // a LiteDOS root with clusters of 8 has more slots.
    EXPECT_EQ(errorOf([&] { fs->writeFile("", "ONEMORE", Bytes{1}, noDate); }), "directory full");

    Dos2Builder wide(Dos2Variant::LiteDos, 128, 720, 8);
    // A first file with flag 0x46 sets 16-bit links for the volume. These carry no slot number, so
    // the limit of 64 falls away and 1 + 70 files fit.
    wide.addFile("FIRST", Bytes{1}, {0x46, {}});
    auto wideFs = wide.open();
    for (int n = 0; n < 70; ++n)
        wideFs->writeFile("", "F" + std::to_string(n), Bytes{1}, noDate);
    expectConsistent(*wideFs);
    EXPECT_EQ(wideFs->listDirectory(false).size(), 71u);
}

TEST(Dos2Write, ShortBootSectorsAreNeverAllocated) {
    Dos2Builder disk(Dos2Variant::Dos2, 256);
    // Marks the three boot sectors as free in the map. They are shorter than the 256-byte sectors
    // after them and could not hold a full 253 bytes with its link, so allocation has to start at
    // 4 whatever the map says.
    for (std::uint32_t s = 1; s <= 3; ++s)
        dos2SetFree(disk.image(), Dos2Variant::Dos2, s, true);
    auto fs = disk.open();
    fs->writeFile("", "A", patternBytes(600), noDate);
    const DirEntry file = fs->listDirectory(false)[0];
    EXPECT_EQ(file.firstSector, 4u);
    EXPECT_EQ(fs->readFile(file), patternBytes(600));
}

TEST(Dos2Write, ReadOnlyAndDirectorylessVolumesRefuse) {
    Dos2Builder unknown(Dos2Variant::UnknownVtoc);
    unknown.addFile("A", Bytes{1});
    auto fs = unknown.open();
    const DirEntry a = fs->listDirectory(false)[0];
    const std::string readOnly = "unknown VTOC format, the disk is read-only";
    EXPECT_EQ(errorOf([&] { fs->writeFile("", "B", {}, noDate); }), readOnly);
    EXPECT_EQ(errorOf([&] { fs->deleteFile(a); }), readOnly);
    // The file is not deleted, yet the message is the read-only one: that check comes before any
    // look at the state of the entry.
    EXPECT_EQ(errorOf([&] { fs->undeleteFile(a); }), readOnly);
    EXPECT_EQ(errorOf([&] { fs->renameFile(a, "B"); }), readOnly);
    EXPECT_EQ(errorOf([&] { fs->clearFreeSpace(); }), readOnly);
    // The missing support for subdirectories is reported ahead of the read-only state.
    EXPECT_EQ(errorOf([&] { fs->makeDirectory("", "D", noDate); }),
              "this DOS has no subdirectories");

    Dos2Builder dos25(Dos2Variant::Dos25);
    EXPECT_EQ(errorOf([&] { dos25.open()->makeDirectory("", "D", noDate); }),
              "this DOS has no subdirectories");
    // Naming a target directory is enough for the refusal, even when just a file is to be written.
    EXPECT_EQ(errorOf([&] { dos25.open()->writeFile("D", "X", {}, noDate); }),
              "this DOS has no subdirectories");
    Dos2Builder freeDos(Dos2Variant::MyDos, 256);
    auto freeFs = freeDos.open();
    // The same MyDOS image accepts directories without this flag; setting it takes them away but
    // leaves file writing in place.
    freeFs->isFreeDos2 = true;
    EXPECT_EQ(errorOf([&] { freeFs->makeDirectory("", "D", noDate); }),
              "this DOS has no subdirectories");
    freeFs->writeFile("", "WIDE", patternBytes(600), noDate);
    // The file gets 16-bit links, seen from flag 0x46 in the first entry.
    EXPECT_EQ(freeDos.sector(361)[0], 0x46);
}

}  // namespace
}  // namespace atr::test
