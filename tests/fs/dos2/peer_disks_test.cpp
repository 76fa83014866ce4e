// DOS 2 family disks as other tools and the real DOSes leave them: MyDOS directories on DOS 2
// volumes, DOS 2.5 files above sector 719, entries left open for writing, 16-bit flags over
// file-number links, and empty files without sectors.
#include <gtest/gtest.h>

#include <optional>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_test_util.h"
#include "support/dos2_builder.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"

namespace atr::test {
namespace {

const fileTime noDate{};

// A MyDOS directory written by another tool on a disk whose VTOC says DOS 2 is listed with its
// contents; deleting the tree frees every sector of it, as on MyDOS.
TEST(Dos2PeerDisks, MyDosDirectoryOnADos2VolumeIsADirectory) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("A.COM", patternBytes(300, 1));
    disk.addDirectory("SUB");
    disk.addFile("SUB\\IN.DAT", patternBytes(600, 2));
    disk.addFile("B.COM", patternBytes(100, 3));
    auto fs = disk.open();
    expectConsistent(*fs);
    const std::uint32_t freeBefore = fs->freeSectors();

    const auto entries = fs->listDirectory(false);
    EXPECT_EQ(pathsOf(entries), (std::vector<std::string>{"A.COM", "SUB", "SUB\\IN.DAT", "B.COM"}));
    EXPECT_TRUE(entryNamed(entries, "SUB").isDirectory);
    EXPECT_EQ(fs->readFile(entryNamed(entries, "SUB\\IN.DAT")), patternBytes(600, 2));
    EXPECT_FALSE(fs->hasSubdirectories());  // nothing new is made there on a DOS 2 disk
    EXPECT_EQ(errorOf([&] { fs->writeFile("", "SUB", {}, noDate); }),
              "a directory with this name exists: SUB");
    EXPECT_EQ(errorOf([&] { fs->deleteFile(entryNamed(entries, "SUB")); }), "directory not empty");

    fs->deleteFile(entryNamed(entries, "SUB\\IN.DAT"));
    fs->deleteFile(entryNamed(fs->listDirectory(false), "SUB"));
    EXPECT_EQ(fs->freeSectors(), freeBefore + 5 + 8);
    EXPECT_EQ(pathsOf(fs->listDirectory(false)), (std::vector<std::string>{"A.COM", "B.COM"}));
    expectConsistent(*fs);
}

// Flag 0x10 on an entry whose sectors hold no directory: listed as the file its chain gives, but
// never freed as a file, nor replaced.
TEST(Dos2PeerDisks, DirectoryFlagWithoutADirectoryIsNeitherEnteredNorFreed) {
    struct Case {
        const char* what;
        std::optional<std::uint32_t> start;  // none: where the builder put the directory
        bool oneSectorFree = false;
        bool slotBeyondTheDisk = false;
        bool junkBehindTheEnd = false;
    };
    const Case cases[] = {
        {"start 0", 0},
        {"its sectors take in the VTOC", 355},
        {"its sectors run past the last one", 715},
        {"one of its sectors marked free", std::nullopt, true},
        {"a slot naming sectors beyond the disk", std::nullopt, false, true},
        {"bytes behind its never-used slot", std::nullopt, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dos2Builder disk(Dos2Variant::Dos2);
        const std::uint32_t first = disk.addDirectory("ODD");
        if (c.start) putLe16(disk.entry("ODD") + 3, *c.start);
        if (c.oneSectorFree) dos2SetFree(disk.image(), Dos2Variant::Dos2, first + 2, true);
        if (c.slotBeyondTheDisk) {
            disk.sector(first)[0] = 0x42;
            putLe16(disk.sector(first).data() + 1, 5000);  // +1 sector count
        }
        if (c.junkBehindTheEnd) disk.sector(first + 5)[7] = 0xEA;
        dos2RecountFree(disk.image(), Dos2Variant::Dos2);
        auto fs = disk.open();
        const DirEntry odd = fs->listDirectory(false).at(0);
        EXPECT_FALSE(odd.isDirectory);
        const Bytes before = disk.image().data;
        EXPECT_EQ(errorOf([&] { fs->deleteFile(odd); }), "damaged directory: ODD");
        EXPECT_EQ(errorOf([&] { fs->writeFile("", "ODD", {}, noDate); }),
                  "a directory with this name exists: ODD");
        EXPECT_EQ(disk.image().data, before);
    }

    // On MyDOS the flag alone makes a directory; one whose sectors would be the boot sectors or
    // another file's is not freed either.
    for (const bool intoAFile : {false, true}) {
        SCOPED_TRACE(intoAFile ? "MyDOS, into a file" : "MyDOS, start 0");
        Dos2Builder myDos(Dos2Variant::MyDos);
        myDos.addFile("DATA.BIN", patternBytes(1500, 4));
        const std::uint32_t data = myDos.sectorsOf("DATA.BIN").front();
        myDos.addDirectory("ODD");
        putLe16(myDos.entry("ODD") + 3, intoAFile ? data : 0);
        auto fs = myDos.open();
        const DirEntry odd = entryNamed(fs->listDirectory(false), "ODD");
        EXPECT_TRUE(odd.isDirectory);
        const Bytes before = myDos.image().data;
        EXPECT_EQ(errorOf([&] { fs->deleteFile(odd); }), "damaged directory: ODD");
        EXPECT_EQ(myDos.image().data, before);
    }
}

// DOS 2.5 flags a file that uses sectors above 719 with 0x03 (locked: 0x23), a file below
// with 0x42; writing and undeleting give the same.
TEST(Dos2PeerDisks, Dos25FilesAboveSector719TakeFlags03) {
    Dos2Builder disk(Dos2Variant::Dos25);
    auto fs = disk.open();
    const std::uint32_t lowFree = le16(disk.sector(360).data() + 3);
    fs->writeFile("", "LOW.DAT", patternBytes((lowFree - 1) * 125, 1), noDate);
    fs->writeFile("", "EDGE.DAT", patternBytes(3 * 125, 2), noDate);  // one low, two high
    fs->writeFile("", "HIGH.DAT", patternBytes(10, 3), noDate);
    expectConsistent(*fs);
    const auto flagsOfSlot = [&](int slot) { return disk.sector(361)[slot * 16]; };
    EXPECT_EQ((std::vector<int>{flagsOfSlot(0), flagsOfSlot(1), flagsOfSlot(2)}),
              (std::vector<int>{0x42, 0x03, 0x03}));

    fs->deleteFile(entryNamed(fs->listDirectory(false), "EDGE.DAT"));
    fs->undeleteFile(entryNamed(fs->listDirectory(true), "EDGE.DAT"));
    EXPECT_EQ(flagsOfSlot(1), 0x03);
    disk.sector(361)[2 * 16] = 0x23;
    const auto entries = fs->listDirectory(false);
    EXPECT_TRUE(entryNamed(entries, "HIGH.DAT").isLocked);
    EXPECT_EQ(fs->readFile(entryNamed(entries, "EDGE.DAT")), patternBytes(3 * 125, 2));
    EXPECT_EQ(fs->readFile(entryNamed(entries, "HIGH.DAT")), patternBytes(10, 3));
    expectConsistent(*fs);
}

// An entry left open for writing (flags 0x43, count 0) whose chain runs on into another file:
// damaged, unreadable, and deleting or replacing it frees only its own sector.
TEST(Dos2PeerDisks, EntryLeftOpenEndsWhereAnotherFilesSectorsBegin) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("EOF.OBX", patternBytes(500, 1));  // sectors 4-7
    const std::uint32_t runOn = disk.addFile("TEST.TMP", patternBytes(100, 2), {0x43, {8}});
    disk.addFile("OPEN.TMP", patternBytes(40, 3), {0x43, {9}});
    disk.sector(8)[125] = static_cast<std::uint8_t>(runOn * 4);
    disk.sector(8)[126] = 5;  // into EOF.OBX
    disk.entry("TEST.TMP")[1] = 0;
    disk.entry("OPEN.TMP")[1] = 0;
    auto fs = disk.open();
    expectConsistent(*fs);

    const auto entries = fs->listDirectory(false);
    const DirEntry& runsOn = entryNamed(entries, "TEST.TMP");
    EXPECT_TRUE(runsOn.isDamaged);
    EXPECT_EQ(runsOn.size, 100u);
    EXPECT_EQ(errorOf([&] { fs->readFile(runsOn); }), "damaged sector chain in TEST.TMP");
    EXPECT_FALSE(entryNamed(entries, "OPEN.TMP").isDamaged);
    EXPECT_EQ(fs->readFile(entryNamed(entries, "OPEN.TMP")), patternBytes(40, 3));

    const std::uint32_t freeBefore = fs->freeSectors();
    fs->writeFile("", "TEST.TMP", Bytes{}, noDate);  // replaces: frees 8, takes 8
    fs->deleteFile(entryNamed(fs->listDirectory(false), "OPEN.TMP"));
    EXPECT_EQ(fs->freeSectors(), freeBefore + 1);
    EXPECT_EQ(fs->readFile(entryNamed(fs->listDirectory(false), "EOF.OBX")), patternBytes(500, 1));
    expectConsistent(*fs);
}

// One peer writes file-number links but flags them 16-bit (0x46). On a disk of fewer than 1024
// sectors such a chain leaves the disk when read as 16-bit links; read with file numbers it
// holds together.
TEST(Dos2PeerDisks, SixteenBitFlagOverFileNumberLinksOnSmallDisks) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("FIRST.COM", patternBytes(10, 1));
    disk.addFile("PEER.COM", patternBytes(600, 2));
    disk.addFile("BROKEN.COM", patternBytes(300, 3));
    disk.entry("PEER.COM")[0] = 0x46;
    disk.entry("BROKEN.COM")[0] = 0x46;
    // Its last link names sector 768 + 200 either way.
    const std::uint32_t last = disk.sectorsOf("BROKEN.COM").back();
    disk.sector(last)[125] = static_cast<std::uint8_t>(2 * 4 + 3);
    disk.sector(last)[126] = 200;
    auto fs = disk.open();

    const auto entries = fs->listDirectory(false);
    const DirEntry& peer = entryNamed(entries, "PEER.COM");
    EXPECT_FALSE(peer.isDamaged);
    EXPECT_EQ(peer.size, 600u);
    EXPECT_EQ(fs->readFile(peer), patternBytes(600, 2));
    EXPECT_TRUE(entryNamed(entries, "BROKEN.COM").isDamaged);

    const std::uint32_t freeBefore = fs->freeSectors();
    fs->deleteFile(peer);
    EXPECT_EQ(fs->freeSectors(), freeBefore + 5);
    fs->undeleteFile(entryNamed(fs->listDirectory(true), "PEER.COM"));
    EXPECT_EQ(fs->readFile(entryNamed(fs->listDirectory(false), "PEER.COM")), patternBytes(600, 2));
}

// Some tools write an empty file as an entry without sectors: start and count 0.
TEST(Dos2PeerDisks, EmptyFilesWithoutSectorsListDeleteUndeleteAndRename) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("A.COM", patternBytes(10, 1));
    disk.addFile("EMPTY.DAT", {});
    std::uint8_t* entry = disk.entry("EMPTY.DAT");
    dos2SetFree(disk.image(), Dos2Variant::Dos2, le16(entry + 3), true);
    dos2RecountFree(disk.image(), Dos2Variant::Dos2);
    putLe16(entry + 1, 0);
    putLe16(entry + 3, 0);
    auto fs = disk.open();
    expectConsistent(*fs);
    const std::uint32_t freeSectors = fs->freeSectors();

    const DirEntry empty = entryNamed(fs->listDirectory(false), "EMPTY.DAT");
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.sectorCount, 0u);
    EXPECT_FALSE(empty.isDamaged);
    EXPECT_TRUE(fs->readFile(empty).empty());
    fs->renameFile(empty, "NONE.DAT");
    fs->deleteFile(entryNamed(fs->listDirectory(false), "NONE.DAT"));
    EXPECT_EQ(disk.sector(361)[16], 0x80);
    fs->undeleteFile(entryNamed(fs->listDirectory(true), "NONE.DAT"));
    EXPECT_EQ((std::vector<int>{disk.sector(361)[16], disk.sector(361)[17], disk.sector(361)[19]}),
              (std::vector<int>{0x42, 0, 0}));
    EXPECT_EQ(fs->freeSectors(), freeSectors);
    EXPECT_EQ(fs->listDirectory(false).size(), 2u);
    expectConsistent(*fs);
}

}  // namespace
}  // namespace atr::test
