/*
 * Builds DOS 4 disks in memory and checks what the reader makes of them: the layout it finds, the
 * files it lists, the bytes it returns and the operations it refuses. A Dos4Builder writes the
 * image, with addFile making whole files and addEntry plus setFat making chains by hand. The image
 * then goes through openFileSystem or detectDos4Layout, which must find the layout themselves, or
 * straight into Dos4Fs with the layout given, so that damaged disks are tested apart from
 * recognition. Failed operations are compared by their message, through errorOf.
 */
#include "fs/dos4/dos4_fs.h"

#include <gtest/gtest.h>

#include <functional>

#include "fs/factory.h"
#include "support/cas_builder.h"
#include "support/dos4_builder.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"

namespace atr {
namespace {

using test::errorOf;

using test::Dos4Builder;
using test::patternBytes;

// The default 720 sectors make 120 clusters of 6, numbered 8 to 127. With 1040 sectors the same
// layout also reaches numbers past 128.
Dos4Builder singleDensity(std::uint32_t sectors = 720) {
    return Dos4Builder(128, sectors, 6, 66, 1);
}

// Throws when the name is absent, so a missing entry fails the test by name. The result refers
// into `entries`, which must outlive it.
const DirEntry& named(const std::vector<DirEntry>& entries, const std::string& name) {
    for (const DirEntry& entry : entries) {
        if (entry.fileName == name) return entry;
    }
    throw std::runtime_error("no entry " + name);
}

// The layout serves twice: the builder lays the disk out by it, and detection must then find the
// same one.
struct LayoutCase {
    const char* what;
    std::uint16_t sectorSize;
    std::uint32_t sectors;
    Dos4Layout layout;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.what;
}

class Dos4LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Files of one byte, one whole cluster and several clusters read back through the factory.
TEST_P(Dos4LayoutTest, ListsAndReadsFiles) {
    const LayoutCase& c = GetParam();
    // Only the builder is told the layout; openFileSystem below gets the bare image and has to
    // work it out.
    Dos4Builder disk(c.sectorSize, c.sectors, c.layout.sectorsPerCluster, c.layout.directoryCluster,
                     c.layout.fatSectors);
    // With 6 sectors of 128 bytes a cluster is 768 bytes, so `several` is 3 * 768 + 77 = 2381
    // bytes: four clusters, the last nearly empty.
    const std::size_t cluster = disk.clusterBytes();
    const Bytes tiny{0x42};
    const Bytes whole = patternBytes(cluster, 1);
    const Bytes several = patternBytes(3 * cluster + 77, 2);
    disk.addFile("TINY", "", tiny);
    disk.addFile("WHOLE", "DAT", whole, 0x60);
    const std::uint32_t first = disk.addFile("SEVERAL", "COM", several);

    const auto fs = openFileSystem(disk.image());
    ASSERT_EQ(fs->dosName(), "Atari DOS 4");
    // The factory returns the general interface. The cast proves that the DOS 4 reader was chosen
    // and gives access to its layout; the ASSERT stops the test before a null pointer is used.
    const auto* dos4 = dynamic_cast<const Dos4Fs*>(fs.get());
    ASSERT_NE(dos4, nullptr);
    EXPECT_EQ(dos4->layout().directoryCluster, c.layout.directoryCluster);
    EXPECT_EQ(dos4->layout().fatSectors, c.layout.fatSectors);

    const auto entries = fs->listDirectory(false);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].fileName, "TINY");
    EXPECT_EQ(entries[1].path, "WHOLE.DAT");
    EXPECT_TRUE(entries[1].isLocked);
    EXPECT_FALSE(entries[0].isLocked);
    EXPECT_EQ(entries[2].size, several.size());
    EXPECT_EQ(entries[2].sectorCount, 4 * c.layout.sectorsPerCluster);
    EXPECT_EQ(entries[2].firstSector, first);
    EXPECT_EQ(entries[2].entryIndex, 2u);
    EXPECT_EQ(entries[2].time.year, 0);
    EXPECT_EQ(fs->readFile(entries[0]), tiny);
    EXPECT_EQ(fs->readFile(entries[1]), whole);
    EXPECT_EQ(fs->readFile(entries[2]), several);
    // Three clusters go to the boot sectors and the directory with its FAT, six to the files (1 +
    // 1 + 4). On 720 sectors in clusters of 6 that leaves 6 * (120 - 9) = 666 sectors. The
    // division drops a partial cluster at the end: 1040 / 6 gives 173 and leaves two sectors out.
    EXPECT_EQ(fs->freeSectors(),
              c.layout.sectorsPerCluster * (c.sectors / c.layout.sectorsPerCluster - 3 - 6));
    EXPECT_EQ(fs->bytesPerDataSector(), c.sectorSize);
    EXPECT_TRUE(fs->checkConsistency().empty());
}

// The second and third cases have the same sector size and count but different layouts, so the
// size of the disk alone cannot decide the layout.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Dos4LayoutTest,
    ::testing::Values(LayoutCase{"single density", 128, 720, {6, 66, 1}},
                      LayoutCase{"enhanced density", 128, 1040, {6, 92, 2}},
                      LayoutCase{"single layout on an enhanced disk", 128, 1040, {6, 66, 1}},
                      LayoutCase{"double density", 256, 720, {3, 126, 1}},
                      LayoutCase{"larger double density", 256, 1440, {6, 66, 1}}));

TEST(Dos4FsTest, ListingFlagsDeletedAndSkippedEntries) {
    Dos4Builder disk = singleDensity();
    disk.addFile("LIVE", "", Bytes{1});
    disk.addFile("GONE", "", Bytes{2}, 0x80);
    // Flag byte $41 keeps an entry out of both listings, even the one that includes deleted files.
    disk.addFile("SKIP", "", Bytes{3}, 0x41);
    disk.addFile("LOCKGONE", "", Bytes{4}, 0xA0);
    Dos4Fs fs(disk.image(), {6, 66, 1});
    const auto live = fs.listDirectory(false);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].fileName, "LIVE");
    const auto all = fs.listDirectory(true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[1].isDeleted);
    // entryIndex is the slot in the directory, not the position in the returned list.
    EXPECT_EQ(all[1].entryIndex, 1u);
    EXPECT_TRUE(all[2].isDeleted);
    EXPECT_FALSE(all[2].isLocked);
    EXPECT_EQ(fs.readFile(all[1]), Bytes{2});
}

// A FAT value below 8, the first cluster number, ends a chain and counts the full sectors before
// the last one; the entry gives the bytes in that last sector. TWO is therefore 2 * 128 + 100 =
// 356 bytes long.
TEST(Dos4FsTest, LastClusterLengthComesFromTheFatAndTheEntry) {
    Dos4Builder disk = singleDensity();
    disk.addEntry("TWO", "", 0x40, 20, 100);
    disk.setFat(20, 2);
    disk.addEntry("CAPPED", "", 0x40, 21, 201);
    disk.setFat(21, 7);  // past the cluster's 6 sectors
    Dos4Fs fs(disk.image(), {6, 66, 1});
    const auto entries = fs.listDirectory(false);
    EXPECT_EQ(entries[0].size, 2u * 128u + 100u);
    EXPECT_EQ(entries[0].sectorCount, 6u);
    // Seven full sectors and 201 bytes do not fit, so the size stops at the cluster's 768 bytes,
    // and the entry still counts as sound.
    EXPECT_EQ(entries[1].size, 6u * 128u);
    EXPECT_FALSE(entries[1].isDamaged);
}

// The size of a broken file covers the clusters walked before the break: none when the first
// number is already bad (7, 128, 129), one for HIGH, and 256 for a loop, where a limit ends the
// walk.
TEST(Dos4FsTest, BrokenChainsMarkEntriesDamaged) {
    Dos4Builder disk = singleDensity();
    disk.addEntry("LOOP", "", 0x40, 9, 10);
    disk.setFat(9, 10);
    disk.setFat(10, 9);
    disk.addEntry("LOW", "", 0x40, 7, 10);
    disk.addEntry("SKIPPED", "", 0x40, 128, 10);
    disk.addEntry("HIGH", "", 0x40, 127, 10);  // one cluster, then a link past the last one
    disk.setFat(127, 200);
    disk.addEntry("BEYOND", "", 0x40, 129, 10);  // single density ends at cluster 127
    disk.addEntry("OLDLOOP", "", 0x80, 9, 10);
    Dos4Fs fs(disk.image(), {6, 66, 1});
    const auto entries = fs.listDirectory(true);
    ASSERT_EQ(entries.size(), 6u);
    for (const DirEntry& entry : entries) {
        EXPECT_TRUE(entry.isDamaged) << entry.fileName;
        EXPECT_EQ(entry.sectorCount, 0u) << entry.fileName;
    }
    EXPECT_EQ(named(entries, "LOOP").size, 256u * 768u);  // cut after 256 clusters
    EXPECT_EQ(named(entries, "LOW").size, 0u);
    EXPECT_EQ(named(entries, "SKIPPED").size, 0u);
    EXPECT_EQ(named(entries, "HIGH").size, 768u);
    EXPECT_EQ(named(entries, "BEYOND").size, 0u);
    EXPECT_EQ(errorOf([&] { fs.readFile(named(entries, "LOOP")); }),
              "damaged cluster chain in LOOP");
    EXPECT_EQ(errorOf([&] { fs.readFile(named(entries, "HIGH")); }),
              "damaged cluster chain in HIGH");
    // A deleted file gives whatever its chain now yields.
    EXPECT_EQ(fs.readFile(named(entries, "OLDLOOP")).size(), 256u * 768u);
}

TEST(Dos4FsTest, ClusterNumbersSkip128ButTheSectorsDoNot) {
    Dos4Builder disk = singleDensity(1040);
    disk.addEntry("HIGH", "", 0x40, 129, 128);
    disk.setFat(129, 0);
    // Cluster 129 is 121 numbers after cluster 8, which starts at sector 1, but number 128 has no
    // sectors, so one cluster is taken off: 121 * 6 + 1 - 6 = 721, right after the last sector of
    // cluster 127.
    const auto sector = disk.image().sector((129 - 8) * 6 + 1 - 6);
    std::fill(sector.begin(), sector.end(), 0x77);
    Dos4Fs fs(disk.image(), {6, 66, 1});
    const auto entries = fs.listDirectory(false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].isDamaged);
    EXPECT_EQ(fs.readFile(entries[0]), Bytes(128, 0x77));
}

TEST(Dos4FsTest, RefusesChangesAndUnknownEntries) {
    Dos4Builder disk = singleDensity();
    disk.addFile("FILE", "", Bytes{1});
    Dos4Fs fs(disk.image(), {6, 66, 1});
    EXPECT_TRUE(fs.isReadOnly());
    EXPECT_FALSE(fs.hasSubdirectories());
    EXPECT_EQ(fs.volumeName(), "");
    EXPECT_EQ(errorOf([&] { fs.deleteFile(fs.listDirectory(false)[0]); }),
              "Atari DOS 4 disks are read-only");
    EXPECT_EQ(errorOf([&] { fs.writeFile("", "NEW", {}, {}); }), "Atari DOS 4 disks are read-only");
    DirEntry beyond;
    // Index 88 is the first one past the end, as slots count from 0.
    beyond.entryIndex = 11 * 8;  // 11 directory sectors hold 88 entries
    EXPECT_EQ(errorOf([&] { fs.readFile(beyond); }), "directory entry out of range");
}

TEST(Dos4FsTest, ConsistencyTestRejectsOtherDisks) {
    struct Damage {
        const char* what;
        std::function<void(Dos4Builder&)> apply;
    };
    const Damage damages[] = {
        {"FAT signature", [](Dos4Builder& d) { d.setFat(0, 'X'); }},
        {"FAT byte 2", [](Dos4Builder& d) { d.setFat(2, 1); }},
        {"FAT byte 7", [](Dos4Builder& d) { d.setFat(7, 1); }},
        {"free count without its flag", [](Dos4Builder& d) { d.setFat(1, 0); }},
        {"flag without a free count", [](Dos4Builder& d) { d.setFat(3, 0); }},
        {"first entry flags", [](Dos4Builder& d) { d.directoryEntry(0)[0] = 0x42; }},
        {"bytes after the end entry", [](Dos4Builder& d) { d.directoryEntry(5)[9] = 'X'; }},
    };
    // Each fault gets a fresh disk, so a rejection can come from that fault alone. The file gives
    // the disk a first entry for the faults to work on.
    for (const Damage& damage : damages) {
        Dos4Builder disk = singleDensity();
        disk.addFile("FILE", "", Bytes{1});
        damage.apply(disk);
        EXPECT_FALSE(detectDos4Layout(disk.image())) << damage.what;
    }
    // The flag in byte 1 and the count in byte 3 must agree: both cleared is accepted here, while
    // clearing just one was rejected above.
    Dos4Builder good = singleDensity();
    good.setFat(0, 'C');
    good.setFat(1, 0);
    good.setFat(3, 0);
    EXPECT_TRUE(detectDos4Layout(good.image()));  // an empty, full disk

    DiskImage tooSmall = good.image();
    tooSmall.data.resize(359 * 128);  // the FAT sector is cut off
    tooSmall.applyGeometry();
    EXPECT_FALSE(detectDos4Layout(tooSmall));
    EXPECT_FALSE(detectDos4Layout(makeBlankImage(512, 720)));
    EXPECT_FALSE(detectDos4Layout(makeBlankImage(128, 1800)));  // cluster numbers past 255
}

}  // namespace
}  // namespace atr
