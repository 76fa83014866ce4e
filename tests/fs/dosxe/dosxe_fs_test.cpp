/*
 * Checks the DOS XE reader on volumes built in memory: recognition, listing of the directory tree,
 * reading of files, formatting and the handling of damaged structures. Healthy disks come from
 * DosXeSampleDisk and are opened through the factory, so recognition runs first; damaged ones are
 * put together with DosXeBuilder and mostly given to DosXeFs directly. Entries made by hand carry
 * a cluster number at byte 19, which can point anywhere, even at a directory already in use. Since
 * a listing flattens the tree, most tests compare paths.
 */
#include "fs/dosxe/dosxe_fs.h"

#include <gtest/gtest.h>

#include <functional>

#include "fs/dosxe/dosxe_sample_disk.h"
#include "fs/factory.h"
#include "support/cas_builder.h"
#include "support/dosxe_builder.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"

namespace atr {
namespace {

using test::errorOf;

using test::DosXeBuilder;
using test::DosXeSampleDisk;
using test::patternBytes;

constexpr std::uint32_t root = DosXeBuilder::rootCluster;

// Keeps the order of the listing, so comparing the result also checks the order in which
// directories are visited.
std::vector<std::string> pathsOf(const std::vector<DirEntry>& entries) {
    std::vector<std::string> paths;
    for (const DirEntry& entry : entries)
        paths.push_back(entry.path);
    return paths;
}

// Throws when the path is absent, which a test below uses to prove that an entry is not listed.
// The result refers into `entries`, which must outlive it.
const DirEntry& withPath(const std::vector<DirEntry>& entries, const std::string& path) {
    for (const DirEntry& entry : entries) {
        if (entry.path == path) return entry;
    }
    throw std::runtime_error("no entry " + path);
}

class DosXeSectorSizeTest : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(DosXeSectorSizeTest, ListsTheTreeAndReadsFiles) {
    const std::uint16_t sectorSize = GetParam();
    // A cluster is 256 bytes with either sector size, so sector counts double on disks with
    // 128-byte sectors.
    const std::uint32_t perCluster = sectorSize == 128 ? 2 : 1;
    DosXeSampleDisk sample(sectorSize);
    const auto fs = openFileSystem(sample.disk.image());
    ASSERT_EQ(fs->dosName(), "Atari DOS XE");
    EXPECT_TRUE(fs->hasSubdirectories());
    EXPECT_TRUE(fs->hasTimestamps());

    const auto entries = fs->listDirectory(false);
    // The contents of a subdirectory come right after its own entry and before the rest of the
    // parent, so SUB\INNER.TXT stands ahead of LAST.
    ASSERT_EQ(pathsOf(entries), (std::vector<std::string>{"EMPTY", "BIG.DAT", "EXACT", "SUB",
                                                          "SUB\\INNER.TXT", "LAST"}));
    const DirEntry& big = entries[1];
    EXPECT_EQ(big.size, sample.big.size());
    // The sum is in clusters and sectorCount is in sectors: 129 clusters are 129 sectors of 256
    // bytes or 258 of 128.
    EXPECT_EQ(big.sectorCount, (126 + 1 + 2) * perCluster);
    EXPECT_EQ(big.dirLocation, root);
    EXPECT_EQ(big.entryIndex, 1u);
    EXPECT_EQ(std::vector<int>({big.time.year, big.time.month, big.time.day, big.time.hour,
                                big.time.minute, big.time.second}),
              std::vector<int>({1988, 9, 20, 12, 0, 0}));
    const DirEntry& exact = entries[2];
    EXPECT_TRUE(exact.isLocked);
    EXPECT_EQ(exact.sectorCount, (1 + 1 + 1) * perCluster);
    EXPECT_EQ(std::vector<int>({exact.time.year, exact.time.month, exact.time.day}),
              std::vector<int>({2014, 3, 18}));
    const DirEntry& sub = entries[3];
    EXPECT_TRUE(sub.isDirectory);
    EXPECT_TRUE(sub.isLocked);
    EXPECT_EQ(sub.size, 0u);
    EXPECT_EQ(sub.sectorCount, perCluster);
    EXPECT_EQ(entries[4].time.year, 0);
    // dirLocation is the cluster of the directory that holds the entry, so it ties INNER.TXT to
    // SUB.
    EXPECT_EQ(entries[4].dirLocation, sub.firstSector);

    EXPECT_TRUE(fs->readFile(entries[0]).empty());
    EXPECT_EQ(fs->readFile(big), sample.big);
    EXPECT_EQ(fs->readFile(exact), sample.exact);
    EXPECT_EQ(fs->readFile(entries[4]), sample.inner);
    EXPECT_EQ(fs->readFile(entries[5]), Bytes{7});
    EXPECT_EQ(errorOf([&] { fs->readFile(sub); }), "is a directory");

    // A cluster carries 250 bytes of file data, so each of two 128-byte sectors counts for 125.
    EXPECT_EQ(fs->bytesPerDataSector(), 250u / perCluster);
    const std::uint32_t freeClusters = le16(&sample.disk.cluster(4)[4]);
    // Rules out that the next comparison passes merely because both sides are zero.
    EXPECT_GT(freeClusters, 0u);
    EXPECT_EQ(fs->freeSectors(), freeClusters * perCluster);
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, DosXeSectorSizeTest, ::testing::Values(256, 128));

TEST(DosXeFsTest, DeletedEntriesOnRequest) {
    DosXeSampleDisk sample(256);
    DosXeFs fs(sample.disk.image());
    const auto entries = fs.listDirectory(true);
    const DirEntry& gone = withPath(entries, "GONE");
    EXPECT_TRUE(gone.isDeleted);
    EXPECT_FALSE(gone.isDirectory);
    EXPECT_EQ(fs.readFile(gone), Bytes{1});
    EXPECT_THROW(withPath(entries, "HIDDEN"), std::runtime_error);  // $C0 is never shown
    EXPECT_EQ(errorOf([&] { fs.renameFile(gone, "NEW"); }), "Atari DOS XE disks are read-only");
    EXPECT_EQ(errorOf([&] { fs.clearFreeSpace(); }), "Atari DOS XE disks are read-only");
}

TEST(DosXeFsTest, RecognitionNeedsTheSignatureAndAMatchingAllocationHeader) {
    struct Change {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
        bool stillDosXe;
    };
    // Each row changes one byte of the first boot sector. Offset 7 is the low byte of 1840, so $31
    // makes it 1841. $D2 is R ($52) with bit 7 set and is still accepted. Offset 24 is the low
    // byte of the cluster total, which must match the word at byte 2 of the allocation header.
    const Change changes[] = {
        {"signature", 0, 0x59, false},      {"boot sectors", 1, 4, false},
        {"1840", 7, 0x31, false},           {"R", 34, 0x53, false},
        {"R with bit 7", 34, 0xD2, true},   {"sector size", 46, 0x00, false},
        {"cluster total", 24, 0x00, false},
    };
    for (const Change& change : changes) {
        // A new disk for each row keeps the changes from adding up.
        DosXeBuilder disk(256, 1440);
        disk.image().sector(1)[change.offset] = change.value;
        EXPECT_EQ(isDosXeDisk(disk.image()), change.stillDosXe) << change.what;
    }
    // Cluster 4 lies past the end of a tiny disk: quietly not DOS XE.
    DosXeBuilder disk(128, 720);
    DiskImage tiny = disk.image();
    // Eight sectors of 128 bytes make four clusters, 0 to 3. The boot sector is intact, so the
    // check goes on to the allocation header and must cope with its absence.
    tiny.data.resize(8 * 128);
    tiny.applyGeometry();
    EXPECT_FALSE(isDosXeDisk(tiny));
    EXPECT_EQ(errorOf([&] { openFileSystem(tiny); }), "unknown DOS format");
    EXPECT_FALSE(isDosXeDisk(makeBlankImage(512, 720)));
}

TEST(DosXeFsTest, FormattedVolumesAreEmptyAndAllFreeButTheSystemClusters) {
    for (const auto& [size, count] :
         {std::pair<std::uint16_t, std::uint32_t>{128, 720}, {256, 1440}}) {
        SCOPED_TRACE(count);
        DiskImage image = makeBlankImage(size, count);
        // Only these three fields are filled in by hand, before format runs; the other fields that
        // recognition needs must be there once it has finished.
        const auto boot = image.sector(1);
        boot[0] = 0x58;  // what the boot sectors carry
        boot[1] = 3;
        putLe16(&boot[7], 1840);
        DosXeFs::format(image);
        ASSERT_TRUE(isDosXeDisk(image));
        const auto fs = openFileSystem(image);
        EXPECT_TRUE(fs->listDirectory(true).empty());
        // Clusters 0-5 are boot, DOS area, allocation header and root; 360 or 1441 in all.
        EXPECT_EQ(fs->freeSectors(), size == 128 ? 2 * (360 - 6) : 1441 - 6);
        EXPECT_TRUE(fs->checkConsistency().empty());
    }
}

// Two kinds of loop: the root's own chain runs from its second cluster back to the first, and SELF
// holds an entry that leads to SELF. Without a guard either would keep the listing going forever.
// B comes last because it lies in the root's second cluster, after all that the first one leads
// to.
TEST(DosXeFsTest, DirectoryLoopsListEachEntryOnce) {
    DosXeBuilder disk(256, 1440);
    disk.addFile(root, "A", "", Bytes{1});
    const std::uint32_t second = disk.extendDirectory(root);
    disk.addFile(second, "B", "", Bytes{2});
    disk.linkDirectory(second, root);
    const std::uint32_t self = disk.addDirectory(root, "SELF");
    Bytes selfEntry = DosXeBuilder::entry("ME", "", 0x41);
    putLe16(&selfEntry[19], self);
    disk.addEntry(self, selfEntry);
    DosXeFs fs(disk.image());
    const auto entries = fs.listDirectory(false);
    EXPECT_EQ(pathsOf(entries), (std::vector<std::string>{"A", "SELF", "SELF\\ME", "B"}));
    for (const DirEntry& entry : entries)
        EXPECT_FALSE(entry.isDamaged) << entry.path;
}

TEST(DosXeFsTest, CrossLinkedDirectoriesAreShownButNotFollowed) {
    DosXeBuilder disk(256, 1440);
    const std::uint32_t a = disk.addDirectory(root, "A");
    Bytes back = DosXeBuilder::entry("BACK", "", 0x41);
    putLe16(&back[19], root);
    disk.addEntry(a, back);
    // Five ways from A into B and five from B into A: followed blindly, 5^16 listings.
    const std::uint32_t b = disk.allocateCluster();
    for (int i = 0; i < 4; ++i) {
        Bytes toB = DosXeBuilder::entry("TOB" + std::to_string(i), "", 0x41);
        putLe16(&toB[19], b);
        disk.addEntry(a, toB);
    }
    for (int i = 0; i < 5; ++i) {
        Bytes toA = DosXeBuilder::entry("TOA" + std::to_string(i), "", 0x41);
        putLe16(&toA[19], a);
        disk.addEntry(b, toA);
    }
    DosXeFs fs(disk.image());
    const auto entries = fs.listDirectory(false);
    // A is one entry, A holds BACK and TOB0 to TOB3, and the other cluster holds TOA0 to TOA4.
    // Each directory is opened once, which gives 1 + 5 + 5 = 11 entries.
    ASSERT_EQ(entries.size(), 1u + 5u + 5u);
    EXPECT_FALSE(withPath(entries, "A").isDamaged);
    EXPECT_TRUE(withPath(entries, "A\\BACK").isDamaged);
    // The first way into a directory is followed and counts as sound. Later ways to the same
    // cluster are listed, marked damaged and not opened, as TOB1 shows.
    EXPECT_FALSE(withPath(entries, "A\\TOB0").isDamaged);
    EXPECT_TRUE(withPath(entries, "A\\TOB0\\TOA0").isDamaged);
    EXPECT_TRUE(withPath(entries, "A\\TOB1").isDamaged);
}

TEST(DosXeFsTest, NestingEndsBelowLevelSixteen) {
    DosXeBuilder disk(256, 1440);
    std::uint32_t directory = root;
    std::string path;
    // Goes deeper than the limit, so the listing has to stop by itself and not for want of
    // directories.
    for (int level = 1; level <= 20; ++level) {
        directory = disk.addDirectory(directory, "D" + std::to_string(level));
        path += (path.empty() ? "" : "\\") + ("D" + std::to_string(level));
    }
    DosXeFs fs(disk.image());
    const auto entries = fs.listDirectory(false);
    ASSERT_EQ(entries.size(), 17u);  // D17 is listed at level 16; its contents are not
    EXPECT_EQ(entries.back().path.substr(entries.back().path.size() - 4), "\\D17");
}

TEST(DosXeFsTest, ClustersOutsideTheDisk) {
    DosXeBuilder disk(256, 1440);
    // The allocation header claims more clusters than the disk holds.
    disk.image().sector(1)[24] = 0x00;
    // Together with the byte before it this makes the total $2000, or 8192. The allocation header
    // gets the same value below, so the two still agree, and clusters 3000 and 3001 lie within the
    // claimed total but beyond the image.
    disk.image().sector(1)[25] = 0x20;
    Bytes header = disk.cluster(4);
    header[2] = 0x00;
    header[3] = 0x20;
    disk.writeCluster(4, header);

    Bytes farDirectory = DosXeBuilder::entry("FAR", "", 0x41);
    putLe16(&farDirectory[19], 3000);
    disk.addEntry(root, farDirectory);
    Bytes farMap = DosXeBuilder::entry("FARMAP", "", 0x40);
    // Gives the file a length, so reading it has to go to the map.
    farMap[14] = 10;
    putLe16(&farMap[19], 3000);
    disk.addEntry(root, farMap);
    const std::uint32_t holey = disk.addFile(root, "HOLEY", "", patternBytes(600));
    disk.addFile(root, "OLDHOLEY", "", patternBytes(600), 0x80);
    // HOLEY takes four clusters, one map and three for its 600 bytes, so the map of OLDHOLEY is
    // four further on.
    for (std::uint32_t map : {holey, holey + 4}) {
        Bytes bytes = disk.cluster(map);
        // A map is a list of two-byte cluster numbers, so bytes 2 and 3 are its second one.
        bytes[2] = 0;  // the second data cluster is missing
        bytes[3] = 0;
        disk.writeCluster(map, bytes);
    }
    DosXeFs fs(disk.image());
    const auto entries = fs.listDirectory(true);
    ASSERT_EQ(pathsOf(entries), (std::vector<std::string>{"FAR", "FARMAP", "HOLEY", "OLDHOLEY"}));
    // A subdirectory that lies off the disk only marks its entry, and the listing carries on with
    // the entries after it.
    EXPECT_TRUE(entries[0].isDamaged);
    EXPECT_EQ(errorOf([&] { fs.readFile(entries[1]); }), "cluster 3000 out of range");
    EXPECT_EQ(errorOf([&] { fs.readFile(entries[2]); }),
              "file is shorter than its directory entry: HOLEY");
    // A deleted file gives what can still be read: the 250 bytes of the first cluster, up to the
    // hole. The live file with the same hole fails instead.
    EXPECT_EQ(fs.readFile(entries[3]), patternBytes(250));

    // `fs` already exists here, so the error also shows that each listing reads the image anew. A
    // broken root chain fails the whole listing, where FAR cost only its own entry.
    disk.linkDirectory(root, 3001);  // the root's chain leaves the disk
    EXPECT_EQ(errorOf([&] { fs.listDirectory(false); }), "cluster 3001 out of range");
}

}  // namespace
}  // namespace atr
