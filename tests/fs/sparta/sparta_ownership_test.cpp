// Who owns each sector of a SpartaDOS volume, what the record finds on damaged volumes, and the
// changes it refuses or steers there.
#include <gtest/gtest.h>

#include <functional>

#include "fs/sparta/sparta_fs.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"
#include "support/sector_owners_text.h"
#include "support/sparta_builder.h"
#include "support/sparta_check.h"

namespace atr {
namespace {

using test::describedProblems;
using test::errorOf;
using test::ownerName;
using test::patternBytes;
using test::SpartaBuilder;

// Builds a small tree at known sector numbers, breaks it by writing into its boot sector, bitmap,
// maps or directory entries, and compares what SpartaFs reports or refuses with exact texts. The
// first two tests look at the record of sector owners, the later ones at the changes that depend
// on it. The file system works on the builder's own image, so comparing its bytes before and after
// shows whether a refused change wrote anything. Entries are looked up by full path and by exactly
// the deleted state asked for; a missing one throws, which fails the test instead of passing an
// empty entry on.
DirEntry entryAt(const FileSystem& fs, const std::string& path, bool deleted = false) {
    for (const DirEntry& entry : fs.listDirectory(deleted)) {
        if (entry.path == path && entry.isDeleted == deleted) return entry;
    }
    throw std::runtime_error("no entry " + path);
}

// 720 x 128: boot 1-3, bitmap 4, root map 5 and data 6, GAMES map 7 and data 8, GAMES\A.COM
// map 9 and data 10-11, B.COM map 12 and data 13-15.
SpartaBuilder treeDisk() {
    // The expected sector numbers rest on the order of these calls, as the builder hands out
    // sectors from low to high; files added later land from sector 16 on.
    SpartaBuilder disk(128, 720);
    disk.addDirectory("GAMES");
    disk.addFile("GAMES\\A.COM", patternBytes(200, 1));
    disk.addFile("B.COM", patternBytes(300, 2));
    return disk;
}

TEST(SpartaOwnership, EveryStructureOwnsItsSectors) {
    SpartaBuilder disk = treeDisk();
    const SectorOwners owners = SpartaFs(disk.image()).sectorOwners();
    EXPECT_EQ(describedProblems(owners), std::vector<std::string>{});
    const std::vector<std::string> expected{"",
                                            "the boot sectors",
                                            "the boot sectors",
                                            "the boot sectors",
                                            "the bitmap",
                                            "the root directory",
                                            "the root directory",
                                            "directory GAMES",
                                            "directory GAMES",
                                            "GAMES\\A.COM",
                                            "GAMES\\A.COM",
                                            "GAMES\\A.COM",
                                            "B.COM",
                                            "B.COM",
                                            "B.COM",
                                            "B.COM",
                                            ""};
    // Sectors count from 1, so expected[0] only keeps index and sector number equal. The last
    // element, sector 16, checks that the first sector after B.COM has no owner.
    for (std::uint32_t n = 1; n < expected.size(); ++n)
        EXPECT_EQ(ownerName(owners, n), expected[n]) << n;
    EXPECT_TRUE(owners.isComplete());
}

TEST(SpartaOwnership, DamageIsNamed) {
    struct Case {
        const char* what;
        std::function<void(SpartaBuilder&)> damage;
        std::vector<std::string> found;
        // A broken file map leaves the record complete. It turns false when a directory cannot be
        // read whole, since entries it hides may own sectors nobody knows of.
        bool complete = true;
    };
    // Overwrites one 16-bit number in the first map sector of a path. Offset 0 links to the next
    // map sector and the data sectors start at offset 4, so for B.COM offset 4 holds 13 and offset
    // 6 holds 14.
    const auto mapEntry = [](SpartaBuilder& d, const char* path, std::size_t offset,
                             std::uint32_t value) {
        putLe16(d.sector(d.mapSectors(path)[0]).data() + offset, value);
    };
    const Case cases[] = {
        {"a map naming itself",
         [&](SpartaBuilder& d) { mapEntry(d, "B.COM", 6, 12); },
         {"sector 12 is used twice by B.COM"}},
        {"the bitmap inside a file",
         [](SpartaBuilder& d) { putLe16(d.sector(1).data() + 16, 14); },
         {"sector 14 is used by both the bitmap and B.COM"}},
        {"the bitmap running off the disk",
         [](SpartaBuilder& d) {
             // Bytes 16 and 17 give the bitmap's first sector and byte 15 its length. Three
             // sectors from 719 are 719, 720 and 721, and the disk ends at 720.
             putLe16(d.sector(1).data() + 16, 719);
             d.sector(1)[15] = 3;
         },
         {"the bitmap lies partly off the disk"}},
        {"two files sharing a sector",
         [&](SpartaBuilder& d) { mapEntry(d, "B.COM", 4, 10); },
         {"sector 10 is used by both B.COM and GAMES\\A.COM"}},
        {"a looping map",
         [&](SpartaBuilder& d) { mapEntry(d, "B.COM", 0, 12); },
         {"B.COM has a sector map that loops"}},
        {"a map leaving the disk",
         [&](SpartaBuilder& d) { mapEntry(d, "B.COM", 0, 900); },
         {"B.COM has a sector map that leaves the disk"}},
        {"a data sector off the disk",
         [&](SpartaBuilder& d) { mapEntry(d, "B.COM", 4, 900); },
         {"B.COM points to sector 900, off the disk"}},
        {"a directory that cannot be read",
         [](SpartaBuilder& d) { d.sector(8)[3] = 5; },  // header length 5
         {"directory GAMES cannot be read"},
         false},
        {"a directory whose map leaves the disk",
         [&](SpartaBuilder& d) { mapEntry(d, "GAMES", 0, 900); },
         {"directory GAMES has a sector map that leaves the disk",
          "directory GAMES cannot be read whole"},
         false},
        {"a directory named twice",
         [](SpartaBuilder& d) {
             // The bytes are the status, here that of a directory in use, and the map sector in
             // low-high order. Only the shared sectors 7 and 8 are expected as problems: A.COM,
             // now reachable through both directories, is not reported again.
             d.patchEntry("B.COM", 0, {0x28, 7, 0});  // B.COM now names GAMES's map
         },
         {"sector 7 is used by both directory GAMES and directory B.COM",
          "sector 8 is used by both directory GAMES and directory B.COM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh disk for each case, so damage does not add up.
        SpartaBuilder disk = treeDisk();
        c.damage(disk);
        const SectorOwners owners = SpartaFs(disk.image()).sectorOwners();
        // The whole list is compared, so a further problem or another order fails too.
        EXPECT_EQ(describedProblems(owners), c.found);
        EXPECT_EQ(owners.isComplete(), c.complete);
    }
}

// Without knowing who owns what in an unreadable directory, nothing is allocated; changes that
// allocate nothing still go ahead elsewhere.
TEST(SpartaOwnership, UnreadableDirectoryStopsOnlyAllocation) {
    SpartaBuilder disk = treeDisk();
    disk.addFile("C.COM", patternBytes(10, 3), {}, 0x10);
    // Byte 3 is the low byte of the directory's length. It was 46, a header and one entry of 23
    // bytes each; 5 is less than the header alone.
    disk.sector(8)[3] = 5;  // GAMES's header length
    SpartaFs fs(disk.image());
    const std::string hidden = "the disk is damaged: directory GAMES cannot be read";
    const Bytes before = disk.image().data;
    EXPECT_EQ(errorOf([&] { fs.writeFile("", "NEW", patternBytes(10), {}); }), hidden);
    EXPECT_EQ(errorOf([&] { fs.makeDirectory("", "NEW", {}); }), hidden);
    EXPECT_EQ(errorOf([&] { fs.clearFreeSpace(); }), hidden);
    // All three were refused before a single byte was written.
    EXPECT_EQ(disk.image().data, before);
    // Renaming rewrites an entry, undeleting takes back the file's own sectors and deleting gives
    // sectors up, so none needs to know which sectors are free. Each entry is looked up again
    // because the step before may have changed the directory.
    fs.renameFile(entryAt(fs, "B.COM"), "D.COM");
    fs.undeleteFile(entryAt(fs, "C.COM", true));
    fs.deleteFile(entryAt(fs, "D.COM"));
    EXPECT_EQ(fs.readFile(entryAt(fs, "C.COM")), patternBytes(10, 3));
}

// A bitmap that calls everything free, its own sector and the boot sectors included: what is
// owned is marked used before the new file takes its sectors.
TEST(SpartaOwnership, OwnedSectorsTheBitmapCallsFreeAreKept) {
    SpartaBuilder disk = treeDisk();
    for (std::uint32_t n = 0; n < 720; ++n)
        disk.setFree(n, true);
    SpartaFs fs(disk.image());
    // The file needs eight data sectors and a map. Taken by the bitmap's word, they could be the
    // boot sectors or those of A.COM and B.COM, which is why both are read back below.
    fs.writeFile("GAMES", "NEW.COM", patternBytes(1000, 4), {});
    EXPECT_EQ(test::checkSpartaDisk(disk.image()), std::vector<std::string>{});
    EXPECT_EQ(fs.readFile(entryAt(fs, "GAMES\\A.COM")), patternBytes(200, 1));
    EXPECT_EQ(fs.readFile(entryAt(fs, "B.COM")), patternBytes(300, 2));
    EXPECT_EQ(fs.readFile(entryAt(fs, "GAMES\\NEW.COM")), patternBytes(1000, 4));
}

// A directory with a hole among its sectors would need a new sector to be written back, which
// only a growing directory may take: it is refused as damaged.
TEST(SpartaOwnership, DirectoryWithAHoleIsNotRewritten) {
    SpartaBuilder disk = treeDisk();
    // With A.COM and the header that is 14 times 23, or 322 bytes, of which two sectors hold only
    // 256.
    for (int i = 0; i < 12; ++i)  // 14 entries: three sectors
        disk.addFile("GAMES\\F" + std::to_string(i), patternBytes(10));
    // Offset 6 is a hole in the middle only if a third sector follows it.
    ASSERT_EQ(disk.dataSectors("GAMES").size(), 3u);
    // Zero in a map means no sector. A.COM's entry lies in the first sector, which stays as it
    // was.
    putLe16(disk.sector(disk.mapSectors("GAMES")[0]).data() + 6, 0);  // the second one
    SpartaFs fs(disk.image());
    const Bytes before = disk.image().data;
    EXPECT_EQ(errorOf([&] { fs.renameFile(entryAt(fs, "GAMES\\A.COM"), "OTHER"); }),
              "damaged directory");
    EXPECT_EQ(errorOf([&] { fs.deleteFile(entryAt(fs, "GAMES\\A.COM")); }), "damaged directory");
    EXPECT_EQ(disk.image().data, before);
}

}  // namespace
}  // namespace atr
