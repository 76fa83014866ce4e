// Who owns each sector of a DOS 2 family volume, what the record finds on damaged volumes, and
// the changes it refuses or steers there.
#include <gtest/gtest.h>

#include <functional>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_test_util.h"
#include "support/dos2_builder.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"
#include "support/sector_owners_text.h"

namespace atr::test {
namespace {

// Each layout is built by hand, given a file or two and opened; the owner record has to name the
// system sectors and the files' chains, and find nothing wrong.
TEST(Dos2Ownership, EveryLayoutOwnsItsSystemSectors) {
    struct Layout {
        Dos2Variant variant;
        std::uint16_t sectorSize;
        std::uint32_t sectorCount;
        std::uint32_t clusterSize;
        std::uint32_t bootSectors;
        std::vector<std::uint32_t> vtoc;
    };
    const Layout layouts[] = {
        {Dos2Variant::Dos1, 128, 720, 1, 1, {360}},
        {Dos2Variant::Dos2, 256, 720, 1, 3, {360}},
        {Dos2Variant::Dos25, 128, 1040, 1, 3, {360, 1024}},
        {Dos2Variant::MyDos, 256, 16000, 1, 3, {360, 359, 358, 357, 356, 355, 354, 353}},
        {Dos2Variant::LiteDos, 128, 720, 8, 3, {360}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(static_cast<int>(layout.variant));
        Dos2Builder disk(layout.variant, layout.sectorSize, layout.sectorCount, layout.clusterSize);
        std::vector<std::uint32_t> directory;
        // Only this layout gets a subdirectory; for the others the list stays empty, which is what
        // the block further down tests before it looks for DIR\IN.COM.
        if (layout.variant == Dos2Variant::MyDos) {
            const std::uint32_t first = disk.addDirectory("DIR");
            for (std::uint32_t s = first; s < first + 8; ++s)
                directory.push_back(s);
            disk.addFile("DIR\\IN.COM", patternBytes(700));
        }
        disk.addFile("A.COM", patternBytes(900));
        const SectorOwners owners = disk.open()->sectorOwners();

        EXPECT_EQ(describedProblems(owners), std::vector<std::string>{});
        // The comparison works both ways: with one boot sector, as for DOS 1, sectors 2 and 3 must
        // not be called boot sectors, while with three they must.
        for (std::uint32_t s = 1; s <= 3; ++s) {
            EXPECT_EQ(ownerName(owners, s) == "the boot sectors", s <= layout.bootSectors) << s;
        }
        for (const std::uint32_t s : layout.vtoc)
            EXPECT_EQ(ownerName(owners, s), "the VTOC") << s;
        for (const std::uint32_t s : dos2RootSectors(disk.image(), layout.variant)) {
            EXPECT_EQ(ownerName(owners, s), "the root directory") << s;
        }
        for (const std::uint32_t s : directory)
            EXPECT_EQ(ownerName(owners, s), "directory DIR") << s;
        if (!directory.empty()) {
            for (const std::uint32_t s : disk.sectorsOf("DIR\\IN.COM"))
                EXPECT_EQ(ownerName(owners, s), "DIR\\IN.COM") << s;
        }
        for (const std::uint32_t s : disk.sectorsOf("A.COM"))
            EXPECT_EQ(ownerName(owners, s), "A.COM") << s;
        EXPECT_EQ(ownerName(owners, 700), "");
    }
}

// Each case starts from the same three entries, breaks one link or start sector and compares the
// complete list of problems, so an extra finding or a different order fails as well.
TEST(Dos2Ownership, DamageIsNamed) {
    struct Case {
        const char* what;
        std::function<void(Dos2Builder&)> damage;
        std::vector<std::string> found;
    };
    // Points one sector's link at another. The low two bits of byte 125 hold the high part and
    // byte 126 the low eight bits; the mask keeps the upper six bits, the file number. For 1000
    // the two parts are 3 and 232, since 3 * 256 + 232 = 1000.
    const auto link = [](Dos2Builder& disk, std::uint32_t from, std::uint32_t to) {
        auto bytes = disk.sector(from);
        bytes[125] = static_cast<std::uint8_t>((bytes[125] & 0xFC) | (to >> 8));
        bytes[126] = static_cast<std::uint8_t>(to);
    };
    // The third case expects two shared sectors because B.COM, sent from 16 to 14, follows A.COM's
    // own link on to 15. A directory at 0 would cover sectors 0 to 7: 1 to 3 collide with the boot
    // sectors and 0 is not on the disk. One at 716 would reach 723.
    const Case cases[] = {
        {"a chain that loops",
         [&](Dos2Builder& d) { link(d, d.sectorsOf("A.COM")[2], d.sectorsOf("A.COM")[1]); },
         {"A.COM has a chain that loops"}},
        {"a chain that leaves the disk",
         [&](Dos2Builder& d) { link(d, d.sectorsOf("A.COM")[1], 1000); },
         {"A.COM has a chain that leaves the disk"}},
        {"a chain that runs into another file",
         [&](Dos2Builder& d) { link(d, d.sectorsOf("B.COM")[0], d.sectorsOf("A.COM")[2]); },
         {"sector 14 is used by both A.COM and B.COM",
          "sector 15 is used by both A.COM and B.COM"}},
        {"a chain through the VTOC",
         [&](Dos2Builder& d) { link(d, d.sectorsOf("B.COM")[1], 360); },
         {"sector 360 is used by both the VTOC and B.COM"}},
        {"a directory at sector 0",
         [](Dos2Builder& d) { putLe16(d.entry("DIR") + 3, 0); },
         {"sector 1 is used by both the boot sectors and directory DIR",
          "sector 2 is used by both the boot sectors and directory DIR",
          "sector 3 is used by both the boot sectors and directory DIR",
          "directory DIR lies partly off the disk"}},
        {"a directory running off the disk",
         [](Dos2Builder& d) { putLe16(d.entry("DIR") + 3, 716); },
         {"directory DIR lies partly off the disk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dos2Builder disk(Dos2Variant::MyDos);
        disk.addDirectory("DIR");                  // sectors 4-11
        disk.addFile("A.COM", patternBytes(400));  // sectors 12-15
        disk.addFile("B.COM", patternBytes(200));  // sectors 16-17
        c.damage(disk);
        EXPECT_EQ(describedProblems(disk.open()->sectorOwners()), c.found);
    }
}

// Two entries naming one directory: both own its sectors, and it is walked once.
TEST(Dos2Ownership, DirectoryReachedTwiceIsWalkedOnce) {
    Dos2Builder disk(Dos2Variant::MyDos);
    const std::uint32_t first = disk.addDirectory("DIR");
    disk.addFile("DIR\\IN.COM", patternBytes(100));
    disk.addFile("TWIN", {});
    // The file entry becomes a directory entry in place: byte 0 holds the flags, bytes 3 and 4 the
    // start sector, low byte first.
    std::uint8_t* twin = disk.entry("TWIN");
    twin[0] = 0x10;
    putLe16(twin + 3, first);
    const SectorOwners owners = disk.open()->sectorOwners();
    // The eight conflicts are the directory's own sectors and nothing more: walking it a second
    // time would add the sector of IN.COM. The assertion stops the test here on failure, since the
    // next check indexes the first conflict.
    ASSERT_EQ(owners.conflicts().size(), 8u);
    EXPECT_EQ(
        owners.describe(owners.conflicts()[0]),
        "sector " + std::to_string(first) + " is used by both directory DIR and directory TWIN");
    EXPECT_EQ(owners.damages().size(), 0u);
    EXPECT_EQ(ownerName(owners, disk.sectorsOf("DIR\\IN.COM")[0]), "DIR\\IN.COM");
}

// Changes touching a shared sector are refused and leave every byte as it was; the others go on.
TEST(Dos2Ownership, ChangesThroughSharedSectorsAreRefused) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addFile("A.COM", patternBytes(400));
    disk.addFile("B.COM", patternBytes(200));
    disk.addFile("C.COM", patternBytes(200));
    disk.deleteEntry("C.COM");
    // B.COM's chain runs on into sector 360, so the VTOC is shared with it.
    auto last = disk.sector(disk.sectorsOf("B.COM")[1]);
    last[125] = static_cast<std::uint8_t>((last[125] & 0xFC) | 1);
    last[126] = 360 & 0xFF;
    auto fs = disk.open();
    // One listing serves all the calls, as refused changes leave the directory as it was; the
    // deleted entries are included for C.COM.
    const auto entries = fs->listDirectory(true);
    const std::string vtoc = "the disk is damaged: sector 360 is used by both the VTOC and B.COM";
    // None of these is aimed at B.COM. Deleting A.COM, say, is refused though its own sectors are
    // sound, because freeing them means changing the free map in sector 360.
    const std::function<void()> refused[] = {
        [&] { fs->writeFile("", "NEW.COM", patternBytes(10), {}); },
        [&] { fs->deleteFile(entryNamed(entries, "A.COM")); },
        [&] { fs->undeleteFile(entryNamed(entries, "C.COM")); },
        [&] { fs->makeDirectory("", "DIR", {}); },
        [&] { fs->clearFreeSpace(); },
    };
    const Bytes before = disk.image().data;
    for (const auto& change : refused) {
        EXPECT_EQ(errorOf(change), vtoc);
        EXPECT_EQ(disk.image().data, before);
    }
    fs->renameFile(entryNamed(entries, "A.COM"), "RENAMED.COM");  // only the directory changes
    EXPECT_EQ(fs->readFile(entryNamed(fs->listDirectory(false), "RENAMED.COM")), patternBytes(400));
}

// A free map that calls owned sectors free: DOS.SYS, a new directory and an undelete keep off
// them, and clearing leaves them as they are.
TEST(Dos2Ownership, OwnedSectorsTheMapCallsFreeAreKept) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addFile("A.COM", patternBytes(1500));  // sectors 4-15
    disk.addFile("GONE.COM", patternBytes(200));
    const std::vector<std::uint32_t> gone = disk.sectorsOf("GONE.COM");
    // Placed by hand in GONE.COM's second sector, 17, while GONE.COM still exists; after the
    // deletion 17 is B.COM's alone and 16 has no owner.
    disk.addFile("B.COM", patternBytes(100), {0, {gone[1]}});
    disk.deleteEntry("GONE.COM");
    // The map now calls the boot sectors, all of A.COM and sector 16 free, of which only 16 really
    // is.
    for (std::uint32_t s = 1; s <= 16; ++s)
        dos2SetFree(disk.image(), Dos2Variant::MyDos, s, true);
    dos2SetFree(disk.image(), Dos2Variant::MyDos, gone[1], true);
    dos2RecountFree(disk.image(), Dos2Variant::MyDos);
    auto fs = disk.open();

    EXPECT_EQ(errorOf([&] { fs->undeleteFile(entryNamed(fs->listDirectory(true), "GONE.COM")); }),
              "cannot undelete, sectors were reused");
    fs->clearFreeSpace();
    EXPECT_EQ(fs->readFile(entryNamed(fs->listDirectory(false), "A.COM")), patternBytes(1500));
    EXPECT_EQ(fs->readFile(entryNamed(fs->listDirectory(false), "B.COM")), patternBytes(100));
    // Needs eight contiguous sectors, which 16 cannot begin because 17 is B.COM's, so the
    // directory goes to 18 to 25 and leaves 16 for DOS.SYS.
    fs->makeDirectory("", "DIR", {});
    fs->writeFile("", "DOS.SYS", patternBytes(500), {});
    // The lowest sectors nobody owns: 16 alone, then 18 on.
    const auto entries = fs->listDirectory(false);
    EXPECT_EQ(entryNamed(entries, "DIR").firstSector, 18u);
    EXPECT_EQ(entryNamed(entries, "DOS.SYS").firstSector, 16u);
    EXPECT_EQ(fs->readFile(entryNamed(entries, "A.COM")), patternBytes(1500));
    expectConsistent(*fs);
}

// LiteDOS hands out whole clusters: one holding an owned sector is never taken.
TEST(Dos2Ownership, LiteDosKeepsClustersWithOwnedSectors) {
    Dos2Builder disk(Dos2Variant::LiteDos, 128, 720, 4);
    disk.addFile("A.COM", patternBytes(300));
    // One call for each cluster of four, with sectors 0, 4 and so on up to 716: all 180 clusters
    // are now marked free, those of the system sectors and A.COM included.
    for (std::uint32_t s = 0; s <= 719; s += 4)
        dos2SetFree(disk.image(), Dos2Variant::LiteDos, s, true);
    dos2RecountFree(disk.image(), Dos2Variant::LiteDos);
    auto fs = disk.open();
    // 3000 bytes take 24 sectors, six whole clusters, all of which must lie outside the wrongly
    // marked ones.
    fs->writeFile("", "NEW.COM", patternBytes(3000), {});
    const auto entries = fs->listDirectory(false);
    EXPECT_EQ(fs->readFile(entryNamed(entries, "A.COM")), patternBytes(300));
    EXPECT_EQ(fs->readFile(entryNamed(entries, "NEW.COM")), patternBytes(3000));
    expectConsistent(*fs);
}

// LiteDOS frees whole clusters: a file whose chain ends in the last free sector of another
// file's cluster cannot be deleted without freeing the other file's sectors too.
TEST(Dos2Ownership, LiteDosRefusesToFreeASharedCluster) {
    Dos2Builder disk(Dos2Variant::LiteDos, 128, 720, 4);
    disk.addFile("A.COM", patternBytes(300));  // three sectors of one cluster
    // A.COM fills the first three sectors of its cluster, so the one after its last is the fourth:
    // used by no file yet, but in the same cluster.
    const std::uint32_t spare = disk.sectorsOf("A.COM").back() + 1;
    disk.addFile("B.COM", patternBytes(100), {0, {spare}});
    auto fs = disk.open();
    const Bytes before = disk.image().data;
    const std::string shared = "the disk is damaged: sectors " + std::to_string(spare - 3) +
                               " and " + std::to_string(spare) +
                               " of one cluster are used by both A.COM and B.COM";
    EXPECT_EQ(errorOf([&] { fs->deleteFile(entryNamed(fs->listDirectory(false), "A.COM")); }),
              shared);
    // Replacing A.COM would free its old cluster just as deleting does, so it is refused with the
    // same text.
    EXPECT_EQ(errorOf([&] { fs->writeFile("", "A.COM", patternBytes(10), {}); }), shared);
    EXPECT_EQ(disk.image().data, before);
}

}  // namespace
}  // namespace atr::test
