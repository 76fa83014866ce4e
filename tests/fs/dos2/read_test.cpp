// Listing and reading DOS 2 family volumes, sound and damaged.
#include <gtest/gtest.h>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_test_util.h"
#include "support/dos2_builder.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"

namespace atr::test {
namespace {

// Builds small disk images with Dos2Builder, opens them as a file system and compares what it
// lists and reads with what was put in. Where a test needs a state the builder does not make
// itself, it changes raw sector or directory bytes through sector() and entry() before listing.
// The DirEntry values from listDirectory carry size, first sector, slot and damage marks, and are
// handed back to readFile, so both steps must agree on the same sector chain. Expected contents
// come from calling patternBytes again with the same arguments.
TEST(Dos2Read, ChainOfThreeSectorsListsAndReads) {
    Dos2Builder disk(Dos2Variant::Dos2);
    const Bytes contents = patternBytes(300);
    disk.addFile("GAME.COM", contents);
    const auto& sectors = disk.sectorsOf("GAME.COM");
    ASSERT_EQ(sectors.size(), 3u);
    // A 128-byte sector holds 125 data bytes and keeps its byte count at offset 127, so 300 bytes
    // split into 125 + 125 + 50.
    EXPECT_EQ(disk.sector(sectors[0])[127], 125);
    EXPECT_EQ(disk.sector(sectors[2])[127], 50);

    const auto fs = disk.open();
    const auto entries = fs->listDirectory(false);
    ASSERT_EQ(entries.size(), 1u);
    const DirEntry& game = entries[0];
    EXPECT_EQ(game.fileName, "GAME.COM");
    EXPECT_EQ(game.path, "GAME.COM");
    EXPECT_EQ(game.size, 300u);
    EXPECT_EQ(game.sectorCount, 3u);
    EXPECT_EQ(game.firstSector, sectors[0]);
    // -1 stands for a file without an autorun slot; compare PAC.AR3 in the subdirectory test,
    // which gets slot 3.
    EXPECT_EQ(game.autorunSlot, -1);
    EXPECT_FALSE(game.isDamaged || game.isDeleted || game.isDirectory || game.isLocked);
    EXPECT_EQ(fs->readFile(game), contents);
    // 707 is the free count of an empty volume of this kind, and the file takes three sectors from
    // it.
    EXPECT_EQ(fs->freeSectors(), 707u - 3u);
}

TEST(Dos2Read, EveryLinkFormatAndGeometryReadsBack) {
    struct Case {
        Dos2Variant variant;
        std::uint16_t sectorSize;
        std::uint32_t sectorCount;
        std::uint32_t clusterSize;
        std::uint8_t flags;
    };
    const Case cases[] = {
        {Dos2Variant::Dos1, 128, 720, 1, 0},        {Dos2Variant::Dos2, 256, 720, 1, 0},
        {Dos2Variant::Dos25, 128, 1040, 1, 0},      {Dos2Variant::MyDos, 128, 1040, 1, 0x42},
        {Dos2Variant::MyDos, 256, 3000, 1, 0x46},   {Dos2Variant::MyDos, 512, 2000, 1, 0x46},
        {Dos2Variant::LiteDos, 128, 720, 4, 0},     {Dos2Variant::LiteDos, 256, 2880, 8, 0x46},
        {Dos2Variant::UnknownVtoc, 128, 720, 1, 0},
    };
    for (const Case& c : cases) {
        // Failures inside the loop need a label. The sector count stays below 100000, so adding it
        // to the scaled variant gives each row its own number.
        SCOPED_TRACE(static_cast<int>(c.variant) * 100000 + c.sectorCount);
        Dos2Builder disk(c.variant, c.sectorSize, c.sectorCount, c.clusterSize);
        // The sizes sit on payload edges: 125 fills one 128-byte sector and 126 spills into a
        // second, while 509 fills a 512-byte sector exactly. 0 checks an empty file and 5000 a
        // longer chain.
        for (std::size_t size : {0u, 1u, 125u, 126u, 509u, 5000u}) {
            // The size goes into the name and also seeds the pattern, so the contents differ
            // between files and a mix-up of two chains shows.
            disk.addFile("F" + std::to_string(size), patternBytes(size, size), {c.flags, {}});
        }
        const auto fs = disk.open();
        for (const DirEntry& e : fs->listDirectory(false)) {
            // Rebuilds the contents from the name alone: F509 gives patternBytes(509, 509). The
            // check thus does not depend on the order of the listing.
            const Bytes expected =
                patternBytes(std::stoul(e.fileName.substr(1)), std::stoul(e.fileName.substr(1)));
            EXPECT_EQ(e.size, expected.size()) << e.path;
            EXPECT_FALSE(e.isDamaged) << e.path;
            EXPECT_EQ(fs->readFile(e), expected) << e.path;
        }
    }
}

// In DOS 1 the last byte of a sector is a sequence number until the final sector, which has bit 7
// set and the byte count below it. A reader has to take the earlier sectors as full: 125 + 125 +
// 10 = 260.
TEST(Dos2Read, Dos1CountsOnlyTheLastSector) {
    Dos2Builder disk(Dos2Variant::Dos1);
    disk.addFile("A.DAT", patternBytes(260));
    const auto& sectors = disk.sectorsOf("A.DAT");
    EXPECT_EQ(disk.sector(sectors[0])[127], 0x00);
    EXPECT_EQ(disk.sector(sectors[1])[127], 0x01);
    EXPECT_EQ(disk.sector(sectors[2])[127], 0x80 + 10);
    const auto fs = disk.open();
    EXPECT_EQ(fs->listDirectory(false)[0].size, 260u);
    EXPECT_EQ(fs->readFile(fs->listDirectory(false)[0]), patternBytes(260));
}

// Damages chains in several ways and checks that listing still ends, marks the right files and
// counts just the sectors reached before the fault. FINE.COM is left whole to show that damage
// does not spread to other entries.
TEST(Dos2Read, BrokenChainsMarkTheFileDamaged) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("LOOP.COM", patternBytes(400));
    disk.addFile("PAST.COM", patternBytes(300));
    disk.addFile("GONE.COM", patternBytes(300));
    disk.addFile("FINE.COM", patternBytes(10));
    disk.addFile("LATE.COM", patternBytes(1250));
    // LOOP: the third sector links back to the first; LATE: the sixth back to the third.
    const auto linkBack = [&](const char* name, std::size_t from, std::size_t to) {
        const auto sectors = disk.sectorsOf(name);
        // This is a view of the image, not a copy, so the assignments below change the disk
        // itself.
        auto bytes = disk.sector(sectors[from]);
        bytes[126] = static_cast<std::uint8_t>(sectors[to]);
        // The upper six bits hold the file's slot number and must survive. Only the two low bits,
        // link bits 9-8, are replaced, which leaves the loop as the one fault in the chain.
        bytes[125] = static_cast<std::uint8_t>((bytes[125] & 0xFC) | (sectors[to] >> 8));
    };
    linkBack("LOOP.COM", 2, 0);
    linkBack("LATE.COM", 5, 2);
    // PAST: the second sector links beyond the disk's last sector, through a 16-bit link.
    disk.entry("PAST.COM")[0] = 0x46;
    auto second = disk.sector(disk.sectorsOf("PAST.COM")[1]);
    // High byte 0x03 and low byte 0x00 give link 0x0300, sector 768, on a disk of 720 sectors.
    second[125] = 0x03;
    second[126] = 0x00;
    disk.deleteEntry("GONE.COM");
    auto gone = disk.sector(disk.sectorsOf("GONE.COM")[1]);
    // Only the low link byte is changed, which is enough as long as both sectors share the same
    // high link bits.
    gone[126] = static_cast<std::uint8_t>(disk.sectorsOf("GONE.COM")[0]);

    const auto fs = disk.open();
    const auto entries = fs->listDirectory(true);
    const DirEntry& loopEntry = entryNamed(entries, "LOOP.COM");
    EXPECT_TRUE(loopEntry.isDamaged);
    // LOOP.COM had 400 bytes in four sectors. The walk stops on meeting the first sector again,
    // after three full ones: 3 x 125 = 375.
    EXPECT_EQ(loopEntry.size, 375u);
    EXPECT_TRUE(entryNamed(entries, "LATE.COM").isDamaged);
    // The loop need not close at the first sector. Six sectors are visited before the third comes
    // up again, so 6 x 125 = 750 of the 1250 bytes count.
    EXPECT_EQ(entryNamed(entries, "LATE.COM").size, 750u);
    EXPECT_TRUE(entryNamed(entries, "PAST.COM").isDamaged);
    EXPECT_FALSE(entryNamed(entries, "FINE.COM").isDamaged);
    // A live file with a broken chain is refused outright instead of being returned cut short.
    EXPECT_EQ(errorOf([&] { fs->readFile(loopEntry); }), "damaged sector chain in LOOP.COM");
    // A deleted file reads as far as its chain goes.
    const DirEntry& goneEntry = entryNamed(entries, "GONE.COM");
    EXPECT_TRUE(goneEntry.isDeleted && goneEntry.isDamaged);
    // The second sector leads back to the first, so two full sectors are read and the last 50 of
    // the 300 bytes are out of reach.
    EXPECT_EQ(fs->readFile(goneEntry), patternBytes(250));
}

TEST(Dos2Read, DirectoryEndsAtTheFirstNeverUsedSlot) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("A", Bytes{1});
    disk.addFile("B", Bytes{2});
    disk.addFile("C", Bytes{3});
    disk.addFile("D", Bytes{4});
    disk.deleteEntry("B");
    // A zero flag byte means never used and ends the scan, even though the name and start sector
    // of D are still in the slot.
    disk.entry("D")[0] = 0;  // D lies after a never-used slot
    // The name starts at offset 5 of the 16-byte entry. A space inside it has to come out escaped
    // as %20, while the padding after it is dropped.
    std::copy_n("A B", 3, disk.entry("C") + 5);
    // Bit 0x20 of the flag byte is the lock. It is set on A alone, and the check on B below shows
    // that it does not carry over.
    disk.entry("A")[0] |= 0x20;

    const auto fs = disk.open();
    EXPECT_EQ(pathsOf(fs->listDirectory(false)), (std::vector<std::string>{"A", "A%20B"}));
    const auto all = fs->listDirectory(true);
    EXPECT_EQ(pathsOf(all), (std::vector<std::string>{"A", "B", "A%20B"}));
    EXPECT_TRUE(all[0].isLocked);
    EXPECT_TRUE(all[1].isDeleted);
    EXPECT_FALSE(all[1].isLocked);
    // The index is the slot on disk and not a position among live files, so the deleted B still
    // counts.
    EXPECT_EQ(all[1].entryIndex, 1u);
    EXPECT_EQ(all[1].autorunSlot, -1);
}

TEST(Dos2Read, MyDosSubdirectoriesListDepthFirst) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addFile("FIRST.COM", patternBytes(10));
    const std::uint32_t games = disk.addDirectory("GAMES");
    disk.addDirectory("GAMES\\OLD");
    disk.addFile("GAMES\\OLD\\PAC.AR3", patternBytes(700));
    disk.addFile("GAMES\\B.COM", patternBytes(20));
    disk.addFile("LAST.COM", patternBytes(30));

    auto fs = disk.open();
    // The extension is matched as a prefix and the digit after it becomes the slot, so PAC.AR3
    // lands in slot 3.
    fs->autorunExtension = "AR";
    const auto entries = fs->listDirectory(false);
    // The contents of a directory follow it at once, before its next sibling: GAMES\OLD is listed
    // to its end before GAMES\B.COM.
    EXPECT_EQ(pathsOf(entries),
              (std::vector<std::string>{"FIRST.COM", "GAMES", "GAMES\\OLD", "GAMES\\OLD\\PAC.AR3",
                                        "GAMES\\B.COM", "LAST.COM"}));
    const DirEntry& dir = entries[1];
    EXPECT_TRUE(dir.isDirectory);
    EXPECT_EQ(dir.size, 0u);
    EXPECT_EQ(dir.firstSector, games);
    EXPECT_EQ(entries[4].dirLocation, games);
    EXPECT_EQ(entries[3].autorunSlot, 3);
    EXPECT_EQ(fs->readFile(entries[3]), patternBytes(700));
    // Directory names are matched without regard to case.
    EXPECT_EQ(fs->resolveDirectory("games\\old"), disk.directorySector("GAMES\\OLD"));
    EXPECT_EQ(errorOf([&] { fs->readFile(dir); }), "is a directory");
}

TEST(Dos2Read, DirectoryLoopsAreCutAndMarked) {
    Dos2Builder disk(Dos2Variant::MyDos);
    const std::uint32_t a = disk.addDirectory("A");
    const std::uint32_t b = disk.addDirectory("A\\B");
    disk.addFile("A\\B\\F.COM", patternBytes(10));
    disk.addDirectory("A\\B\\BACK");
    disk.addDirectory("A\\SELF");
    // Offset 3 of an entry holds the start sector, low byte first. Both directories now lead back
    // to A instead of to their own sectors.
    putLe16(disk.entry("A\\B\\BACK") + 3, a);
    putLe16(disk.entry("A\\SELF") + 3, a);
    // A directory full of entries that all lead to B must not multiply the listing.
    for (int n = 2; n < 64; ++n) {
        // Each directory sector has eight 16-byte slots: n = 10 gives sector a + 1, offset 32.
        // Slots 0 and 1 hold B and SELF, so the copies start at 2.
        std::uint8_t* slot = disk.sector(a + n / 8).data() + (n % 8) * 16;
        std::copy_n(disk.entry("A\\B"), 16, slot);
        // Changes the last character of the eight-character name, so the copies are not all called
        // B.
        slot[12] = static_cast<std::uint8_t>('A' + n % 26);
    }

    const auto fs = disk.open();
    const auto entries = fs->listDirectory(false);
    // The 4 are A, B, F.COM and BACK; the 63 are SELF and the 62 copies of B. The contents of B
    // appear once, however many entries lead to it.
    EXPECT_EQ(entries.size(), 4u + 63u);
    EXPECT_EQ(entryNamed(entries, "A\\B\\BACK").firstSector, a);
    EXPECT_TRUE(entryNamed(entries, "A\\B\\BACK").isDamaged);
    EXPECT_FALSE(entryNamed(entries, "A\\SELF").isDamaged);  // simply not entered
    EXPECT_EQ(entryNamed(entries, "A\\B\\F.COM").dirLocation, b);
}

TEST(Dos2Read, DeepNestingStopsAtSixteenLevels) {
    Dos2Builder disk(Dos2Variant::MyDos);
    std::string path = "D0";
    disk.addDirectory(path);
    // Makes 21 nested directories, four more than the listing may show, so the cut comes from the
    // depth limit and not from the end of the data.
    for (int level = 1; level <= 20; ++level) {
        path += "\\D" + std::to_string(level);
        disk.addDirectory(path);
    }
    const auto entries = disk.open()->listDirectory(false);
    EXPECT_EQ(entries.size(), 17u);  // D0 to D16: the contents of D16 lie at depth 17
}

TEST(Dos2Read, FreeSectorsPerVariant) {
    Dos2Builder dos25(Dos2Variant::Dos25);
    EXPECT_EQ(dos25.open()->freeSectors(), 1010u);

    Dos2Builder freeDos(Dos2Variant::MyDos, 256, 1440);
    // Offset 3 of the VTOC holds the stored free count. The false value 5 shows whether the answer
    // comes from there.
    putLe16(freeDos.sector(360).data() + 3, 5);
    auto fs = freeDos.open();
    EXPECT_EQ(fs->freeSectors(), 5u);
    fs->isFreeDos2 = true;
    // With the flag set the stored 5 is ignored and the answer is 1428. The 12 fits three boot
    // sectors, one VTOC sector and eight directory sectors.
    EXPECT_EQ(fs->freeSectors(), 1440u - 12u);

    Dos2Builder unknown(Dos2Variant::UnknownVtoc);
    EXPECT_EQ(unknown.open()->freeSectors(), 0u);
}

// With clusters of 8 the root covers sectors 352-367 except the VTOC at 360. That leaves 15
// sectors of 8 slots, so 120 files fit and the next one throws.
TEST(Dos2Read, LiteDosRootSpansTheClusterPairAroundTheVtoc) {
    Dos2Builder disk(Dos2Variant::LiteDos, 128, 1440, 8);
    for (int n = 0; n < 120; ++n)
        disk.addFile("F" + std::to_string(n), Bytes{1});
    EXPECT_THROW(disk.addFile("ONE.MORE", Bytes{1}), std::runtime_error);
    const auto fs = disk.open();
    EXPECT_EQ(fs->dosName(), "LiteDOS (8 sectors/cluster)");
    const auto entries = fs->listDirectory(false);
    ASSERT_EQ(entries.size(), 120u);
    EXPECT_EQ(entries[119].fileName, "F119");
    EXPECT_EQ(fs->readFile(entries[119]), Bytes{1});
    // Slot 56 is the first of sector 352, after sectors 361-367.
    EXPECT_EQ(disk.sector(352)[5], 'F');
}

TEST(Dos2Read, MessagesOfBadRequests) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("A", Bytes{1});
    const auto fs = disk.open();
    DirEntry bogus = fs->listDirectory(false)[0];
    // A root of 64 slots has indexes 0 to 63, so 64 is the first one out of range.
    bogus.entryIndex = 64;
    EXPECT_EQ(errorOf([&] { fs->readFile(bogus); }), "directory entry out of range");
    EXPECT_EQ(errorOf([&] { fs->resolveDirectory("X"); }), "this DOS has no subdirectories");
    Dos2Builder myDos(Dos2Variant::MyDos);
    // The message names the whole path asked for, even though its first part is already missing.
    EXPECT_EQ(errorOf([&] { myDos.open()->resolveDirectory("X\\Y"); }),
              "directory not found: X\\Y");
    // An empty path means the root, returned as 0, and works even on a DOS that refuses other
    // paths.
    EXPECT_EQ(fs->resolveDirectory(""), 0u);
}

}  // namespace
}  // namespace atr::test
