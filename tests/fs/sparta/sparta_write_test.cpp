// SpartaFs writing files and directories: allocation, maps, new entries, replace, the DOS file
// pointer, directory growth and the refusals of a write.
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

// Writes files and directories through SpartaFs onto disks built in memory and checks the outcome
// in the listing, in the raw sectors and with checkSpartaDisk, whose empty list of problems is
// this constant. Sector numbers in the tests follow from one rule: a new file's map takes the
// lowest free sector and its data the next ones. For refused writes, several tests compare the
// whole image before and after, because a refusal must come before the first change. The helpers
// list the directory anew at each call, so they see the current state of the disk.
const std::vector<std::string> consistent;

const fileTime someTime{1994, 3, 7, 9, 5, 30};

// Returns a copy, because the listing it searches is a temporary; the copy does not follow later
// writes. A listing with deleted entries also holds the live ones, so the state is compared too:
// after a replace, both carry the same path.
DirEntry entryAt(const FileSystem& fs, const std::string& path, bool deleted = false) {
    for (const DirEntry& entry : fs.listDirectory(deleted)) {
        if (entry.path == path && entry.isDeleted == deleted) return entry;
    }
    throw std::runtime_error("no entry " + path);
}

std::vector<std::string> pathsOf(const FileSystem& fs, bool deleted = false) {
    std::vector<std::string> paths;
    for (const DirEntry& entry : fs.listDirectory(deleted))
        paths.push_back(entry.path);
    return paths;
}

// The entry's 23 bytes, read from its directory as the engine reads a file.
Bytes rawEntry(const FileSystem& fs, const DirEntry& entry) {
    // Poses the directory as a plain file, since readFile refuses entries marked as directories.
    // The size ends right after the wanted entry: index 1 gives 46 bytes, of which the last 23 are
    // returned.
    DirEntry directory;
    directory.firstSector = entry.dirLocation;
    directory.size = 23 * (entry.entryIndex + 1);
    const Bytes bytes = fs.readFile(directory);
    return Bytes(bytes.end() - 23, bytes.end());
}

TEST(SpartaWrite, FilesRoundTripAcrossMapBoundaries) {
    for (const std::uint16_t size : {128, 256}) {
        const std::size_t perMap = (size - 4) / 2;
        SpartaBuilder disk(size, 2000);
        SpartaFs fs(disk.image());
        // The lengths step over each boundary: nothing, one byte, a full sector, a full map, one
        // byte more, and a fourth map. With 128-byte sectors the last is 187 data sectors, one
        // more than three maps of 62 hold.
        const std::vector<std::size_t> lengths = {
            0, 1, size, perMap * size, perMap * size + 1, 3 * perMap * size + 77};
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            fs.writeFile("", "F" + std::to_string(i) + ".DAT", patternBytes(lengths[i], i),
                         someTime);
            ASSERT_EQ(test::checkSpartaDisk(disk.image()), consistent) << size << " " << i;
        }
        // A fresh image made from the saved bytes shows that nothing depends on state kept in the
        // first file system.
        DiskImage reloaded;
        reloaded.loadBytes(disk.image().toBytes());
        SpartaFs again(reloaded);
        const auto entries = again.listDirectory(false);
        ASSERT_EQ(entries.size(), lengths.size());
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            const std::size_t data = (lengths[i] + size - 1) / size;
            // An empty file has no data sectors but still one map, hence the minimum of 1.
            const std::size_t maps = std::max<std::size_t>(1, (data + perMap - 1) / perMap);
            EXPECT_EQ(entries[i].size, lengths[i]);
            EXPECT_EQ(entries[i].sectorCount, data + maps) << size << " " << lengths[i];
            EXPECT_EQ(again.readFile(entries[i]), patternBytes(lengths[i], i));
            EXPECT_EQ(entries[i].time.year, 1994);
            EXPECT_EQ(entries[i].time.second, 30);
        }
    }
}

// The built 720-sector disk has its bitmap in sector 4 and the root in sectors 5 and 6.
TEST(SpartaWrite, MapsTakeTheLowestFreeSectorsThenData) {
    SpartaBuilder disk(128, 720);
    disk.setFree(8, false);
    SpartaFs fs(disk.image());
    fs.writeFile("", "A", patternBytes(3 * 128), {});
    // The map gets sector 7, and the data skips the used sector 8. In the map, two zero links come
    // first, then 9, 10 and 11, low byte first, and a zero after the last.
    EXPECT_EQ(entryAt(fs, "A").firstSector, 7u);
    const Bytes map(disk.sector(7).begin(), disk.sector(7).begin() + 12);
    EXPECT_EQ(map, (Bytes{0, 0, 0, 0, 9, 0, 10, 0, 11, 0, 0, 0}));
}

TEST(SpartaWrite, NewEntriesGetStatusSizeNameAndDate) {
    SpartaBuilder disk(128, 720);
    SpartaFs fs(disk.image());
    fs.writeFile("", "GAME.COM", patternBytes(300), {2024, 2, 29, 23, 58, 59});
    fs.writeFile("", "NODATE", patternBytes(1), {});
    const Bytes game = rawEntry(fs, entryAt(fs, "GAME.COM"));
    // The size 300 is stored in three bytes, low first, as 44 + 1 * 256. The name is padded with
    // blanks to eight characters, and 2024 is stored as 24.
    EXPECT_EQ(game, (Bytes{0x08, static_cast<std::uint8_t>(entryAt(fs, "GAME.COM").firstSector),
                           0,    44,
                           1,    0,
                           'G',  'A',
                           'M',  'E',
                           ' ',  ' ',
                           ' ',  ' ',
                           'C',  'O',
                           'M',  29,
                           2,    24,
                           23,   58,
                           59}));
    const Bytes plain = rawEntry(fs, entryAt(fs, "NODATE"));
    EXPECT_EQ(Bytes(plain.begin() + 17, plain.end()), Bytes(6, 0));
}

// The file takes a single map sector, yet the write is refused unless two more would stay free:
// three free sectors become two, and with two nothing changes.
TEST(SpartaWrite, EmptyFileNeedsThreeFreeSectors) {
    for (const std::uint32_t freeLeft : {2u, 3u}) {
        SpartaBuilder disk(128, 100);
        for (std::uint32_t n = 4; n <= 100 - freeLeft; ++n)
            disk.setFree(n, false);
        SpartaFs fs(disk.image());
        ASSERT_EQ(fs.freeSectors(), freeLeft);
        const Bytes before = disk.atrBytes();
        const std::string error = errorOf([&] { fs.writeFile("", "EMPTY", {}, {}); });
        if (freeLeft == 2) {
            EXPECT_EQ(error, "disk full");
            EXPECT_EQ(disk.atrBytes(), before);
        } else {
            EXPECT_EQ(error, "no error");
            EXPECT_EQ(fs.freeSectors(), 2u);
        }
    }
}

TEST(SpartaWrite, ReplacingAppendsTheNewEntryAfterTheLastUsedOne) {
    SpartaBuilder disk(128, 720);
    SpartaFs fs(disk.image());
    fs.writeFile("", "A.COM", patternBytes(500, 1), {});
    fs.writeFile("", "B.COM", patternBytes(10, 2), {});
    const std::uint32_t freeBefore = fs.freeSectors();
    fs.writeFile("", "A.COM", patternBytes(200, 3), {});
    EXPECT_EQ(pathsOf(fs), (std::vector<std::string>{"B.COM", "A.COM"}));
    // The header is 0, the old A.COM 1 and B.COM 2. The deleted entry at index 1 is not reused, so
    // the new one goes to the end.
    EXPECT_EQ(entryAt(fs, "A.COM").entryIndex, 3u);
    EXPECT_EQ(fs.readFile(entryAt(fs, "A.COM")), patternBytes(200, 3));
    EXPECT_EQ(entryAt(fs, "A.COM", true).entryIndex, 1u);
    EXPECT_EQ(fs.freeSectors(), freeBefore + 2);  // 4 data sectors became 2
    EXPECT_EQ(test::checkSpartaDisk(disk.image()), consistent);
}

TEST(SpartaWrite, RefusesToReplaceLockedFilesAndDirectories) {
    SpartaBuilder disk(128, 720);
    disk.addFile("LOCKED.COM", patternBytes(10), {}, 0x09);
    disk.addDirectory("TOOLS");
    SpartaFs fs(disk.image());
    const Bytes before = disk.atrBytes();
    EXPECT_EQ(errorOf([&] { fs.writeFile("", "LOCKED.COM", {}, {}); }),
              "file is locked: LOCKED.COM");
    EXPECT_EQ(errorOf([&] { fs.writeFile("", "TOOLS", {}, {}); }),
              "a directory with this name exists: TOOLS");
    EXPECT_EQ(errorOf([&] { fs.makeDirectory("", "LOCKED.COM", {}); }),
              "a file with this name exists: LOCKED.COM");
    EXPECT_EQ(errorOf([&] { fs.writeFile("NOWHERE", "X", {}, {}); }),
              "directory not found: NOWHERE");
    // One byte more than the 24-bit size field can hold. The file would not fit on the disk
    // either, so the size must be checked before the free space.
    EXPECT_EQ(errorOf([&] { fs.writeFile("", "HUGE", Bytes(0x1000000), {}); }), "file too large");
    EXPECT_EQ(disk.atrBytes(), before);
}

TEST(SpartaWrite, DosFilePointerFollowsTheDosFile) {
    SpartaBuilder disk(128, 720);
    disk.addDirectory("SUB");
    SpartaFs fs(disk.image());
    const auto dosField = [&] { return le16(&disk.sector(1)[40]); };
    disk.setDosFile(600);  // points nowhere
    // While the field names no live file, neither a .DOS file in a subdirectory nor a root file
    // with another extension may claim it.
    fs.writeFile("SUB", "X32G.DOS", patternBytes(100), {});
    EXPECT_EQ(dosField(), 600u);
    fs.writeFile("", "README.TXT", patternBytes(100), {});
    EXPECT_EQ(dosField(), 600u);
    fs.writeFile("", "X32G.DOS", patternBytes(100), {});
    const std::uint32_t first = entryAt(fs, "X32G.DOS").firstSector;
    EXPECT_EQ(dosField(), first);
    fs.writeFile("", "OTHER.DOS", patternBytes(100), {});  // the field names a live file already
    EXPECT_EQ(dosField(), first);
    fs.deleteFile(entryAt(fs, "README.TXT"));  // frees sectors below the DOS file's
    fs.writeFile("", "X32G.DOS", patternBytes(3000),
                 {});  // replacing the DOS file keeps the boot on it
    // The new map lands in a sector freed by README.TXT, so the field matches below only if the
    // replace has updated it.
    EXPECT_LT(entryAt(fs, "X32G.DOS").firstSector, first);
    EXPECT_EQ(dosField(), entryAt(fs, "X32G.DOS").firstSector);
    const DirEntry dosFile = entryAt(fs, "X32G.DOS");
    fs.deleteFile(dosFile);
    EXPECT_EQ(dosField(), dosFile.firstSector);  // a delete leaves the field alone
}

TEST(SpartaWrite, MakeDirectoryWritesHeaderAndEntry) {
    SpartaBuilder disk(256, 720);
    SpartaFs fs(disk.image());
    fs.makeDirectory("", "GAMES", someTime);
    fs.makeDirectory("GAMES", "SHOOT", someTime);
    fs.writeFile("GAMES\\SHOOT", "ZAP.XEX", patternBytes(1000), someTime);
    EXPECT_EQ(pathsOf(fs),
              (std::vector<std::string>{"GAMES", "GAMES\\SHOOT", "GAMES\\SHOOT\\ZAP.XEX"}));
    const DirEntry games = entryAt(fs, "GAMES");
    const DirEntry shoot = entryAt(fs, "GAMES\\SHOOT");
    EXPECT_EQ(games.sectorCount, 2u);
    EXPECT_EQ(games.time.year, 1994);
    // On this fresh disk the map and data sector are neighbours, so the header is one sector after
    // the map.
    const Bytes header = Bytes(disk.sector(games.firstSector + 1).begin(),
                               disk.sector(games.firstSector + 1).begin() + 23);
    // A header is laid out like an entry, but bytes 1-2 name the parent's map and bytes 3-5 give
    // the directory's own length, here 46 for the header and SHOOT.
    EXPECT_EQ(header, (Bytes{0x28, static_cast<std::uint8_t>(disk.rootMap()),
                             0,    46,
                             0,    0,
                             'G',  'A',
                             'M',  'E',
                             'S',  ' ',
                             ' ',  ' ',
                             ' ',  ' ',
                             ' ',  7,
                             3,    94,
                             9,    5,
                             30}));
    EXPECT_EQ(rawEntry(fs, shoot)[0], 0x28);
    EXPECT_EQ(test::checkSpartaDisk(disk.image()), consistent);

    const Bytes before = disk.atrBytes();
    // Making a directory that exists succeeds without touching it, even with a different date.
    fs.makeDirectory("", "GAMES", {});
    fs.makeDirectory("GAMES", "SHOOT", {});
    EXPECT_EQ(disk.atrBytes(), before);
}

TEST(SpartaWrite, MakeDirectoryWantsFourFreeSectors) {
    SpartaBuilder disk(128, 100);
    for (std::uint32_t n = 4; n <= 97; ++n)
        disk.setFree(n, false);
    SpartaFs fs(disk.image());
    ASSERT_EQ(fs.freeSectors(), 3u);
    EXPECT_EQ(errorOf([&] { fs.makeDirectory("", "D", {}); }), "disk full");
    // The fourth free sector lets it pass: the directory takes a map and a data sector and leaves
    // two.
    disk.setFree(50, true);
    fs.makeDirectory("", "D", {});
    EXPECT_EQ(fs.freeSectors(), 2u);
}

TEST(SpartaWrite, DirectoryGrowsByTheLowestFreeSectorAndKeepsIt) {
    SpartaBuilder disk(128, 720);
    SpartaFs fs(disk.image());
    // 128 bytes hold the header and 4 entries; F0-F3 take sectors 7-14 (map and data each).
    for (int i = 0; i < 4; ++i)
        fs.writeFile("", "F" + std::to_string(i), patternBytes(10), {});
    fs.writeFile("", "F4", patternBytes(10), {});  // takes 15 and 16; the root grows into 17
    // Map slots 0 and 1 of the root. The fifth entry covers bytes 115-137, so 13 of its bytes are
    // in sector 6 and 10 in sector 17, and finding F4 means joining both.
    EXPECT_EQ(le16(&disk.sector(5)[4]), 6u);
    EXPECT_EQ(le16(&disk.sector(5)[6]), 17u);
    EXPECT_EQ(fs.readFile(entryAt(fs, "F4")), patternBytes(10));
    for (int i = 0; i < 5; ++i)
        fs.deleteFile(entryAt(fs, "F" + std::to_string(i)));
    fs.clearFreeSpace();
    EXPECT_EQ(le16(&disk.sector(5)[6]), 17u);  // kept after shrinking
    // With the deleted entries dropped, the directory's length is back to its 23-byte header.
    EXPECT_EQ(le24(&disk.sector(6)[3]), 23u);
    EXPECT_EQ(test::checkSpartaDisk(disk.image()), consistent);
}

// 62 data sectors fill a map at 128 bytes; the directory then needs a second map sector.
TEST(SpartaWrite, DirectoryGrowsIntoASecondMapSector) {
    SpartaBuilder disk(128, 3000);
    SpartaFs fs(disk.image());
    // 7936 / 23 gives 345, plus 5 makes 350 entries. With the header that is 8073 bytes or 64 data
    // sectors, two more than one map holds.
    const int files = 62 * 128 / 23 + 5;
    for (int i = 0; i < files; ++i)
        fs.makeDirectory("", "D" + std::to_string(i), {});
    const auto entries = fs.listDirectory(false);
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(files));
    EXPECT_NE(le16(&disk.sector(disk.rootMap())[0]), 0u);
    EXPECT_EQ(test::checkSpartaDisk(disk.image()), consistent);
}

// A directory longer than 65536 bytes could not be read back, so the entry is refused.
TEST(SpartaWrite, FullDirectoryIsRefusedBeforeAnyChange) {
    SpartaBuilder disk(256, 8000);
    disk.addDirectory("BIG");
    const int entries = (65536 - 23) / 23;  // 2848 entries fit
    // Deleted entries fill the directory as well as live ones, since new entries go after the last
    // used one. The header and 2848 entries take 65527 bytes; another 23 would pass 65536.
    for (int i = 0; i < entries; ++i)
        disk.addFile("BIG\\G" + std::to_string(i), {}, {}, 0x10);
    SpartaFs fs(disk.image());
    const Bytes before = disk.atrBytes();
    EXPECT_EQ(errorOf([&] { fs.writeFile("BIG", "NEW", patternBytes(10), {}); }), "directory full");
    EXPECT_EQ(errorOf([&] { fs.makeDirectory("BIG", "NEW", {}); }), "directory full");
    EXPECT_EQ(disk.atrBytes(), before);
    EXPECT_EQ(fs.listDirectory(true).size(), static_cast<std::size_t>(entries + 1));
}

// Map entries are 16 bits wide: on an image of more than 65535 sectors, a sector above that
// would be stored cut to its low 16 bits and point into another file.
TEST(SpartaWrite, NeverAllocatesASectorAMapCannotHold) {
    DiskImage image = makeBlankImage(128, 66000);
    const auto boot = image.sector(1);
    boot[7] = 0x80;
    boot[32] = 0x20;
    putLe16(&boot[9], 70);  // root map; its data sector is 71
    boot[15] = 65;          // bitmap sectors 4-68 cover sectors 0-66559
    putLe16(&boot[16], 4);
    putLe16(&image.sector(70)[4], 71);
    image.sector(71)[0] = 0x28;
    putLe24(&image.sector(71)[3], 23);
    // Marks 65530-66000 free. A bitmap sector covers 1024 sectors, highest bit first: 65530 is in
    // sector 67, byte 127, bit 0x20.
    for (std::uint32_t n = 65530; n <= 66000; ++n) {
        image.sector(4 + n / 1024)[(n % 1024) / 8] |= static_cast<std::uint8_t>(0x80 >> (n % 8));
    }
    putLe16(&boot[13], 471);
    SpartaFs fs(image);
    fs.writeFile("", "SMALL", patternBytes(3 * 128), {});  // takes 65530-65533
    EXPECT_EQ(fs.readFile(entryAt(fs, "SMALL")), patternBytes(3 * 128));
    // The file needs a map and 10 data sectors. Hundreds are still marked free, but only 65534 and
    // 65535 fit in 16 bits, so the free count alone must not let it pass.
    EXPECT_EQ(errorOf([&] { fs.writeFile("", "BIG", patternBytes(10 * 128), {}); }), "disk full");
}

}  // namespace
}  // namespace atr
