// SpartaFs delete, undelete, rename, clearFreeSpace and the SpartaDOS 1.1 refusal.
#include <gtest/gtest.h>

#include <functional>

#include "fs/sparta/sparta_fs.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"
#include "support/sparta_builder.h"
#include "support/sparta_check.h"

namespace atr {
namespace {

using test::errorOf;
using test::patternBytes;

using test::SpartaBuilder;

// Runs changes on disks built in memory and compares the image bytes, the free count and the
// listing before and after. SpartaFs works on the builder's own image, so bytes patched through
// the builder are seen by the file system, and its changes are seen by the builder. A refused
// change must leave atrBytes as it was, while an accepted one is mostly judged by checkSpartaDisk,
// whose answer for a sound disk is the empty list below. Entries are looked up again by path after
// a change, because a DirEntry is a record of one listing.
const std::vector<std::string> consistent;

// The deleted flag has to match as well as the path, so a live file and a deleted one of the same
// name can be told apart. A miss throws, and inside errorOf that text differs from the expected
// refusal, so a lost entry cannot pass for one.
DirEntry entryAt(const FileSystem& fs, const std::string& path, bool deleted = false) {
    for (const DirEntry& entry : fs.listDirectory(deleted)) {
        if (entry.path == path && entry.isDeleted == deleted) return entry;
    }
    throw std::runtime_error("no entry " + path);
}

// Entries are 23 bytes long with the status byte first, and index 0 is the directory's header, so
// the first file has index 1.
std::uint8_t statusOf(const FileSystem& fs, const DirEntry& entry) {
    DirEntry directory;  // the directory read like a file, up to the entry
    // dirLocation is the first map sector of the containing directory, which is just what readFile
    // needs as a starting point.
    directory.firstSector = entry.dirLocation;
    // For entry 1 the size is 46: the read ends with that entry, and its status is at offset 23.
    directory.size = 23 * (entry.entryIndex + 1);
    return fs.readFile(directory)[23 * entry.entryIndex];
}

TEST(SpartaChange, DeleteThenUndeleteRestoresTheImageExactly) {
    for (const std::uint16_t size : {128, 256}) {
        SpartaBuilder disk(size, 1000);
        disk.addFile("KEEP", patternBytes(700));
        // Seventy data sectors are more than one map can list at 128 bytes but not at 256, so the
        // loop covers a chain of maps as well as a single one.
        disk.addFile("GAME.COM", patternBytes(size * 70, 3), {1999, 1, 2, 3, 4, 5});
        SpartaFs fs(disk.image());
        const Bytes before = disk.atrBytes();
        const std::uint32_t freeBefore = fs.freeSectors();
        fs.deleteFile(entryAt(fs, "GAME.COM"));
        const std::uint32_t maps = size == 128 ? 2 : 1;  // 62 or 126 data sectors per map
        EXPECT_EQ(fs.freeSectors(), freeBefore + 70 + maps);
        const DirEntry deleted = entryAt(fs, "GAME.COM", true);
        // The live bit 0x08 is gone and only the deleted bit 0x10 is left.
        EXPECT_EQ(statusOf(fs, deleted), 0x10);
        EXPECT_EQ(fs.readFile(deleted), patternBytes(size * 70, 3));  // maps and data stay
        EXPECT_EQ(test::checkSpartaDisk(disk.image()), consistent);
        fs.undeleteFile(deleted);
        // Comparing the whole image means that undelete has to put back the bitmap and the free
        // count as well as the status byte.
        EXPECT_EQ(disk.atrBytes(), before) << size;
    }
}

// A lock that a delete ignores protects nothing.
TEST(SpartaChange, DeleteRefusesLockedAndDeletedEntries) {
    SpartaBuilder disk(128, 720);
    disk.addFile("LOCKED.COM", patternBytes(10), {}, 0x0D);
    disk.addFile("GONE", patternBytes(10), {}, 0x10);
    disk.addDirectory("SAFE");
    // Status 0x29 is the directory bit 0x20, the live bit 0x08 and the lock bit 0x01.
    disk.patchEntry("SAFE", 0, {0x29});
    SpartaFs fs(disk.image());
    const Bytes before = disk.atrBytes();
    EXPECT_EQ(errorOf([&] { fs.deleteFile(entryAt(fs, "LOCKED.COM")); }),
              "file is locked: LOCKED.COM");
    EXPECT_EQ(errorOf([&] { fs.deleteFile(entryAt(fs, "SAFE")); }), "file is locked: SAFE");
    EXPECT_EQ(errorOf([&] { fs.deleteFile(entryAt(fs, "GONE", true)); }), "file already deleted");
    EXPECT_EQ(disk.atrBytes(), before);
}

TEST(SpartaChange, DirectoriesAreDeletedOnlyWhenEmpty) {
    SpartaBuilder disk(128, 720);
    disk.addDirectory("FULL");
    disk.addFile("FULL\\A", patternBytes(10));
    disk.addDirectory("OLD");
    // OLD holds nothing but a deleted file, which counts as empty.
    disk.addFile("OLD\\GONE", patternBytes(10), {}, 0x10);
    SpartaFs fs(disk.image());
    const Bytes before = disk.atrBytes();
    EXPECT_EQ(errorOf([&] { fs.deleteFile(entryAt(fs, "FULL")); }), "directory not empty");
    EXPECT_EQ(disk.atrBytes(), before);
    const DirEntry old = entryAt(fs, "OLD");
    fs.deleteFile(old);
    // 0x30 is the deleted bit 0x10 with the directory bit 0x20.
    EXPECT_EQ(statusOf(fs, old), 0x30);  // the directory bit stays
    const DirEntry listed = entryAt(fs, "OLD", true);
    // The listing shows a deleted directory as no directory, so the undelete below cannot take
    // that from the record and has to find it in the entry on the disk.
    EXPECT_FALSE(listed.isDirectory);
    // Deleting its only file makes FULL empty, so the delete refused above now succeeds.
    fs.deleteFile(entryAt(fs, "FULL\\A"));
    fs.deleteFile(entryAt(fs, "FULL"));
    EXPECT_EQ(test::checkSpartaDisk(disk.image()), consistent);
    fs.undeleteFile(listed);  // an undeleted directory is a directory again
    EXPECT_TRUE(entryAt(fs, "OLD").isDirectory);
    EXPECT_EQ(test::checkSpartaDisk(disk.image()), consistent);
}

TEST(SpartaChange, UndeleteRefusals) {
    SpartaBuilder disk(128, 720);
    disk.addFile("LIVE", patternBytes(10));
    disk.addFile("TWIN", patternBytes(10), {}, 0x10);
    // The deleted TWIN comes first and this live one blocks its return.
    disk.addFile("TWIN", patternBytes(20));
    disk.addFile("BROKEN", patternBytes(200), {}, 0x10);
    disk.addFile("LOWSECT", patternBytes(200), {}, 0x10);
    disk.addFile("TWICE", patternBytes(300), {}, 0x10);
    SpartaFs fs(disk.image());
    const auto broken = disk.mapSectors("BROKEN")[0];
    // The first two bytes of a map name the next map. Pointing them at the map itself makes a
    // chain without an end, which undelete must notice instead of following it forever.
    putLe16(&disk.sector(broken)[0], broken);
    // Offset 4 is the first data sector. Sector 3 is a boot sector, so it can never be free for a
    // file to take back.
    putLe16(&disk.sector(disk.mapSectors("LOWSECT")[0])[4], 3);
    const auto twice = disk.mapSectors("TWICE")[0];
    // TWICE has three data sectors (300 bytes at 128 each), so offset 6 is a slot in use, and it
    // now repeats the first.
    putLe16(&disk.sector(twice)[6], le16(&disk.sector(twice)[4]));
    const Bytes before = disk.atrBytes();
    EXPECT_EQ(errorOf([&] { fs.undeleteFile(entryAt(fs, "LIVE")); }), "file is not deleted");
    EXPECT_EQ(errorOf([&] { fs.undeleteFile(entryAt(fs, "TWIN", true)); }),
              "a file with this name exists");
    EXPECT_EQ(errorOf([&] { fs.undeleteFile(entryAt(fs, "BROKEN", true)); }),
              "cannot undelete, sector map is broken");
    EXPECT_EQ(errorOf([&] { fs.undeleteFile(entryAt(fs, "LOWSECT", true)); }),
              "cannot undelete, sectors were reused");
    // A sector named twice means that a later map overwrote this one.
    EXPECT_EQ(errorOf([&] { fs.undeleteFile(entryAt(fs, "TWICE", true)); }),
              "cannot undelete, sectors were reused");
    EXPECT_EQ(disk.atrBytes(), before);
}

TEST(SpartaChange, UndeleteAfterReuseIsRefused) {
    SpartaBuilder disk(128, 720);
    disk.addFile("OLD", patternBytes(1000));
    SpartaFs fs(disk.image());
    fs.deleteFile(entryAt(fs, "OLD"));
    // OLD had 8 data sectors and a map, NEW needs only 4 and a map. Part of OLD is still free, yet
    // the undelete must be refused as a whole.
    fs.writeFile("", "NEW", patternBytes(500, 9), {});  // takes the freed sectors
    const Bytes before = disk.atrBytes();
    EXPECT_EQ(errorOf([&] { fs.undeleteFile(entryAt(fs, "OLD", true)); }),
              "cannot undelete, sectors were reused");
    EXPECT_EQ(disk.atrBytes(), before);
    EXPECT_EQ(fs.readFile(entryAt(fs, "NEW")), patternBytes(500, 9));
}

TEST(SpartaChange, Rename) {
    SpartaBuilder disk(128, 720);
    disk.addFile("A.COM", patternBytes(10), {2000, 1, 1, 0, 0, 0}, 0x0C);
    disk.addFile("B.COM", patternBytes(10));
    disk.addFile("OLD.COM", patternBytes(10), {}, 0x10);
    disk.addDirectory("DIR");
    disk.addFile("DIR\\INNER", patternBytes(10));
    SpartaFs fs(disk.image());
    const Bytes before = disk.atrBytes();
    EXPECT_EQ(errorOf([&] { fs.renameFile(entryAt(fs, "A.COM"), "B.COM"); }),
              "a file with this name exists: B.COM");
    EXPECT_EQ(disk.atrBytes(), before);
    // A file's own name does not count as taken, and the rename leaves every byte as it was.
    fs.renameFile(entryAt(fs, "A.COM"), "A.COM");
    EXPECT_EQ(disk.atrBytes(), before);
    fs.renameFile(entryAt(fs, "A.COM"), "OLD.COM");  // only live names count
    const DirEntry renamed = entryAt(fs, "OLD.COM");
    // The entry keeps its slot, date and status; the deleted OLD.COM still exists beside it, and
    // entryAt skips it by its flag.
    EXPECT_EQ(renamed.entryIndex, 1u);
    EXPECT_EQ(renamed.time.year, 2000);
    EXPECT_EQ(statusOf(fs, renamed), 0x0C);
    fs.renameFile(entryAt(fs, "OLD.COM"), "old.com");  // a change of case only
    EXPECT_EQ(entryAt(fs, "old.com").entryIndex, 1u);
    fs.renameFile(entryAt(fs, "DIR"), "TOOLS");
    EXPECT_EQ(fs.readFile(entryAt(fs, "TOOLS\\INNER")), patternBytes(10));
    EXPECT_EQ(test::checkSpartaDisk(disk.image()), consistent);
}

TEST(SpartaChange, ClearFreeSpacePurgesDeletedEntriesAndZeroesFreeSectors) {
    SpartaBuilder disk(256, 720);
    disk.addFile("GONE1", patternBytes(3000), {}, 0x10);
    disk.addFile("KEEP", patternBytes(600));
    disk.addDirectory("SUB");
    disk.addFile("SUB\\GONE2", patternBytes(10), {}, 0x10);
    disk.addFile("SUB\\STAY", patternBytes(10));
    // Status 0x18 has both the deleted bit 0x10 and the live bit 0x08.
    disk.addFile("BOTH", patternBytes(10), {}, 0x18);  // listed as live, so it stays
    SpartaFs fs(disk.image());
    const std::uint32_t freeBefore = fs.freeSectors();
    // Deleted entries are asked for too, in spite of the name, so the comparison below shows that
    // GONE1 and SUB\GONE2 have left their directories.
    const auto livePaths = [&] {
        std::vector<std::string> paths;
        for (const DirEntry& entry : fs.listDirectory(true))
            paths.push_back(entry.path);
        return paths;
    };
    fs.clearFreeSpace();
    EXPECT_EQ(livePaths(), (std::vector<std::string>{"KEEP", "SUB", "SUB\\STAY", "BOTH"}));
    // The sectors of deleted files were already counted as free, so purging their entries adds
    // nothing.
    EXPECT_EQ(fs.freeSectors(), freeBefore);
    // Sectors 1 to 3 are boot sectors and are left out.
    for (std::uint32_t n = 4; n <= 720; ++n) {
        // The bitmap starts in sector 4, highest bit first, and a set bit means free. Sector 10 is
        // bit 0x20 of byte 1. All 720 sectors need 91 bytes, so one sector holds the whole map.
        const bool free = disk.sector(4)[n / 8] & (0x80 >> (n % 8));
        if (!free) continue;
        const auto bytes = disk.sector(n);
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
            << n;
    }
    EXPECT_EQ(fs.readFile(entryAt(fs, "KEEP")), patternBytes(600));
    EXPECT_EQ(test::checkSpartaDisk(disk.image()), consistent);
}

TEST(SpartaChange, SpartaDos11RefusesEveryChange) {
    SpartaBuilder disk(128, 720, 0x11);
    disk.addDirectory("DIR");
    disk.addFile("FILE", patternBytes(10));
    disk.addFile("GONE", patternBytes(10), {}, 0x10);
    SpartaFs fs(disk.image());
    // The disk does not report itself as read-only, so the refusal has to come from each change.
    EXPECT_FALSE(fs.isReadOnly());
    EXPECT_EQ(fs.readFile(entryAt(fs, "FILE")), patternBytes(10));
    const Bytes before = disk.atrBytes();
    // The write into NOWHERE, which does not exist, must give the same message as the others, so
    // the version is checked before the path is looked up.
    const std::function<void()> changes[] = {
        [&] { fs.writeFile("", "NEW", {}, {}); },
        [&] { fs.writeFile("NOWHERE", "NEW", {}, {}); },
        [&] { fs.makeDirectory("", "NEW", {}); },
        [&] { fs.deleteFile(entryAt(fs, "FILE")); },
        [&] { fs.undeleteFile(entryAt(fs, "GONE", true)); },
        [&] { fs.renameFile(entryAt(fs, "FILE"), "NEW"); },
        [&] { fs.clearFreeSpace(); },
    };
    for (const auto& change : changes) {
        EXPECT_EQ(errorOf(change), "SpartaDOS 1.1 disks are read-only");
    }
    EXPECT_EQ(disk.atrBytes(), before);
}

// A record that no longer fits its directory (e.g. from before clearFreeSpace) is refused.
TEST(SpartaChange, StaleRecordsAreRefused) {
    SpartaBuilder disk(128, 720);
    disk.addFile("GONE", patternBytes(10), {}, 0x10);
    SpartaFs fs(disk.image());
    // The record keeps the index of an entry that clearFreeSpace then purges, leaving the
    // directory with nothing but its header.
    const DirEntry stale = entryAt(fs, "GONE", true);
    fs.clearFreeSpace();
    EXPECT_EQ(errorOf([&] { fs.undeleteFile(stale); }), "directory entry not found");
}

// A directory whose map names a boot sector is damaged: rewriting it would overwrite sectors
// 1-3, so every change to it is refused before anything is written; reading still works.
TEST(SpartaChange, DirectoriesReachingIntoBootSectorsAreNotRewritten) {
    struct Damage {
        const char* what;
        std::size_t mapOffset;  // 0: the next map; 6: the second data sector
        std::uint8_t sector;
        const char* error;
    };
    const Damage damages[] = {{"data sector 3", 6, 3, "damaged directory"},
                              {"map sector 2", 0, 2, "damaged sector map"}};
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        SpartaBuilder disk(128, 720);
        disk.addDirectory("SUB");
        disk.addFile("SUB\\F", patternBytes(10));
        // G is there so that undelete has a deleted entry to work on.
        disk.addFile("SUB\\G", patternBytes(10), {}, 0x10);
        putLe16(&disk.sector(disk.mapSectors("SUB")[0])[damage.mapOffset], damage.sector);
        SpartaFs fs(disk.image());
        EXPECT_EQ(fs.readFile(entryAt(fs, "SUB\\F")), patternBytes(10));
        const Bytes before = disk.atrBytes();
        const std::function<void()> changes[] = {
            [&] { fs.writeFile("SUB", "NEW", patternBytes(10), {}); },
            [&] { fs.makeDirectory("SUB", "NEW", {}); },
            [&] { fs.deleteFile(entryAt(fs, "SUB\\F")); },
            [&] { fs.undeleteFile(entryAt(fs, "SUB\\G", true)); },
            [&] { fs.renameFile(entryAt(fs, "SUB\\F"), "NEW"); },
            [&] { fs.clearFreeSpace(); },
        };
        // clearFreeSpace names no directory, yet it must be refused too, since purging G would
        // rewrite SUB.
        for (std::size_t i = 0; i < std::size(changes); ++i) {
            EXPECT_EQ(errorOf(changes[i]), damage.error) << "change " << i;
        }
        EXPECT_EQ(disk.atrBytes(), before);
    }
}

// A damaged map naming a boot sector does not make a delete mark that sector free.
TEST(SpartaChange, DeleteLeavesBootSectorsUsed) {
    SpartaBuilder disk(128, 720);
    disk.addFile("ODD", patternBytes(300));
    // The file takes a map and three data sectors; its second data sector is replaced by boot
    // sector 2.
    putLe16(&disk.sector(disk.mapSectors("ODD")[0])[6], 2);
    SpartaFs fs(disk.image());
    const std::uint32_t freeBefore = fs.freeSectors();
    fs.deleteFile(entryAt(fs, "ODD"));
    // The replaced sector is no longer named by the map, so the delete cannot free it and it stays
    // marked as used.
    EXPECT_EQ(fs.freeSectors(), freeBefore + 3);  // the map and two data sectors
    // Sector 2 is bit 0x80 >> 2 = 0x20 of byte 0, and a clear bit means used.
    EXPECT_EQ(disk.sector(4)[0] & 0x20, 0);       // sector 2 still used
}

}  // namespace
}  // namespace atr
