// The DOS XE consistency check on damaged disks built in code: each fault, and only it, is named.
#include <gtest/gtest.h>

#include "fs/dosxe/dosxe_fs.h"
#include "support/dosxe_builder.h"
#include "support/pattern_bytes.h"

namespace atr {
namespace {

using test::DosXeBuilder;
using test::patternBytes;

// The root directory is cluster 5, after the allocation header in cluster 4, so files added to a
// new disk start at cluster 6.
constexpr std::uint32_t root = DosXeBuilder::rootCluster;
// Slot n of a directory cluster starts at byte n * 49; editEntry relies on this.
constexpr std::size_t entrySize = 49;

// A (map 6, data 7-9) and EMPTY in the root, SUB (cluster 10) holding B (map 11, data 12), and
// the deleted GONE, whose clusters 13 and 14 are free again.
struct SampleDisk {
    explicit SampleDisk(std::uint16_t sectorSize)
        : disk(sectorSize, sectorSize == 256 ? 1440 : 720) {
        // The order of these calls fixes the cluster numbers that the expected messages name,
        // since clusters are handed out in turn. EMPTY takes none, which is why GONE follows B
        // directly with 13 and 14.
        disk.addFile(root, "A", "", patternBytes(600, 1));
        sub = disk.addDirectory(root, "SUB");
        disk.addFile(sub, "B", "", patternBytes(10, 2));
        disk.addFile(root, "EMPTY", "", {});
        disk.addFile(root, "GONE", "", Bytes{3}, 0x80);
        // GONE was written like a live file, so its clusters are given back by hand.
        disk.setFree(13, true);
        disk.setFree(14, true);
        // Clusters 0 to 14 were handed out and two of them are free again. With 256-byte sectors
        // this gives 1427, the figure that the free-count cases start from.
        setCounter(disk.totalClusters() - 15 + 2);
    }

    void setCounter(std::uint32_t clusters) { disk.setFreeCounter(clusters); }
    // The free counter is the little-endian word at byte 4 of the allocation header.
    std::uint32_t counter() { return le16(disk.cluster(4).data() + 4); }

    // Changes the entry in slot `slot` of directory cluster `cluster`.
    template <typename Edit>
    void editEntry(std::uint32_t cluster, std::uint32_t slot, Edit edit) {
        // Works on a copy of the cluster, so the edit reaches the disk only through writeCluster.
        Bytes bytes = disk.cluster(cluster);
        edit(&bytes[slot * entrySize]);
        disk.writeCluster(cluster, bytes);
    }
    // Adds an entry that points at `first` without allocating anything, so two entries can lead to
    // one directory or an entry can lead back up. $41 marks a subdirectory, and bytes 19 and 20
    // hold its first cluster.
    void addSubdirectoryEntry(std::uint32_t directory, const std::string& name,
                              std::uint32_t first) {
        Bytes raw = DosXeBuilder::entry(name, "", 0x41);
        putLe16(&raw[19], first);
        disk.addEntry(directory, raw);
    }

    DosXeBuilder disk;
    std::uint32_t sub = 0;
};

// "kind place: message", notes marked.
std::vector<std::string> findingTexts(DiskImage& image) {
    std::vector<std::string> texts;
    for (const Finding& finding : DosXeFs(image).checkConsistency()) {
        // The parentheses are needed because ?: binds less tightly than +.
        texts.push_back((finding.note ? "note " : "") + finding.kind + " " + finding.place + ": " +
                        finding.message);
    }
    return texts;
}

// The baseline for the cases below: if the sample itself had a finding, it would turn up in every
// one of them.
TEST(DosXeCheckTest, SoundDisksHaveNoFindings) {
    for (const std::uint16_t sectorSize : {128, 256}) {
        SampleDisk sample(sectorSize);
        EXPECT_EQ(findingTexts(sample.disk.image()), std::vector<std::string>{}) << sectorSize;
    }
}

// `apply` is a plain function pointer, so the lambdas cannot capture; a case changes only the
// sample passed to it. sectorSize comes last with a default, so only a case for 128-byte sectors
// has to give it.
struct Damage {
    const char* name;
    void (*apply)(SampleDisk& sample);
    std::vector<std::string> expected;
    std::uint16_t sectorSize = 256;
};

// GoogleTest prints this name when a case fails, in place of the raw bytes of the struct.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

class DosXeCheck : public ::testing::TestWithParam<Damage> {};

TEST_P(DosXeCheck, NamesTheFault) {
    SampleDisk sample(GetParam().sectorSize);
    GetParam().apply(sample);
    // Whole lists are compared, so an extra finding, a missing one or a different order fails as
    // well.
    EXPECT_EQ(findingTexts(sample.disk.image()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DosXeCheck,
    ::testing::Values(
        // B's entry names A's map: B owns A's clusters too, and its own are lost.
        Damage{"cross-linked files",
               [](SampleDisk& s) { s.editEntry(10, 0, [](std::uint8_t* e) { e[19] = 6; }); },
               {"cross-linked cluster 6: cluster 6 is used by both A and SUB\\B",
                "cross-linked cluster 7: cluster 7 is used by both A and SUB\\B",
                "cross-linked cluster 8: cluster 8 is used by both A and SUB\\B",
                "cross-linked cluster 9: cluster 9 is used by both A and SUB\\B",
                "size SUB\\B: SUB\\B is 10 bytes, its maps hold 3 data clusters",
                "lost-sector cluster 11: cluster 11 is marked used but nothing owns it",
                "lost-sector cluster 12: cluster 12 is marked used but nothing owns it"}},
        Damage{"cross-linked directories",
               [](SampleDisk& s) { s.addSubdirectoryEntry(root, "SUB2", 10); },
               {"cross-linked cluster 10: cluster 10 is used by both directory SUB and "
                "directory SUB2"}},
        Damage{"owned but free",
               [](SampleDisk& s) {
                   // The map and the counter change together. The counter then still confirms the
                   // map, and the finding is a fault and not a note, unlike in the case further
                   // down that leaves the counter alone.
                   s.disk.setFree(8, true);
                   s.setCounter(s.counter() + 1);
               },
               {"owned-but-free cluster 8: cluster 8 is marked free but belongs to A"}},
        Damage{"lost",
               [](SampleDisk& s) {
                   // Cluster 100 lies beyond the 15 clusters handed out, so no file or directory
                   // owns it. The counter goes down by one to stay in step with the map.
                   s.disk.setFree(100, false);
                   s.setCounter(s.counter() - 1);
               },
               {"lost-sector cluster 100: cluster 100 is marked used but nothing owns it"}},
        Damage{"a free counter the map does not confirm",
               [](SampleDisk& s) { s.setCounter(s.counter() + 5); },
               {"free-count the allocation map's free counter: the allocation map's free "
                "counter says 1432 free sectors, the map 1427"}},
        Damage{"a free counter in sectors of 128 bytes",
               [](SampleDisk& s) { s.setCounter(s.counter() + 5); },
               {"free-count the allocation map's free counter: the allocation map's free "
                "counter says 704 free sectors, the map 694"},
               128},
        // Neither the files nor the counter confirm the map: it may not be read as the DOS
        // keeps it.
        Damage{"a map that nothing confirms",
               [](SampleDisk& s) { s.disk.setFree(8, true); },
               {"note owned-but-free cluster 8: cluster 8 is marked free but belongs to A",
                "note free-count the allocation map's free counter: the allocation map's free "
                "counter says 1427 free sectors, the map 1428: the DOS of this disk may count "
                "otherwise",
                "note unknown-map cluster 4: the allocation map agrees neither with the files "
                "nor with its free counter: it may not be kept as this check reads it"}},
        Damage{"a size the maps do not hold",
               [](SampleDisk& s) { s.editEntry(root, 0, [](std::uint8_t* e) { e[12] = 5; }); },
               {"size A: A is 1350 bytes, its maps hold 3 data clusters"}},
        Damage{"a map off the disk",
               [](SampleDisk& s) {
                   // 9999 needs both bytes of the word, while the first case could change just the
                   // low one. Without its map A owns nothing, so cluster 6 is lost along with the
                   // data clusters 7 to 9.
                   s.editEntry(root, 0, [](std::uint8_t* e) { putLe16(e + 19, 9999); });
               },
               {"damaged A: A points to cluster 9999, off the disk",
                "lost-sector cluster 6: cluster 6 is marked used but nothing owns it",
                "lost-sector cluster 7: cluster 7 is marked used but nothing owns it",
                "lost-sector cluster 8: cluster 8 is marked used but nothing owns it",
                "lost-sector cluster 9: cluster 9 is marked used but nothing owns it"}},
        // A map of other bytes gives one finding, not one per word.
        Damage{"a map of data clusters off the disk",
               [](SampleDisk& s) {
                   // Only the three words in use are replaced, with 9999, 9997 and 9995, and just
                   // the first is reported. Cluster 6 is not among the lost ones, because A's
                   // entry still leads to it.
                   Bytes map = s.disk.cluster(6);
                   for (std::size_t at = 0; at < 6; at += 2)
                       putLe16(&map[at], 9999 - at);
                   s.disk.writeCluster(6, map);
               },
               {"damaged A: A points to cluster 9999, off the disk",
                "lost-sector cluster 7: cluster 7 is marked used but nothing owns it",
                "lost-sector cluster 8: cluster 8 is marked used but nothing owns it",
                "lost-sector cluster 9: cluster 9 is marked used but nothing owns it"}},
        Damage{"subdirectories that lead back",
               [](SampleDisk& s) {
                   // SELF leads to the directory that holds it and UP to the one above. Both are
                   // reported as loops and not as cross-linked clusters, because the target is a
                   // directory on the path to the entry.
                   s.addSubdirectoryEntry(s.sub, "SELF", s.sub);
                   s.addSubdirectoryEntry(s.sub, "UP", root);
               },
               {"directory-loop SUB\\SELF: SUB\\SELF leads back to directory SUB",
                "directory-loop SUB\\UP: SUB\\UP leads back to the root directory"}},
        Damage{"a directory chain that loops",
               [](SampleDisk& s) { s.disk.linkDirectory(s.sub, s.sub); },
               {"damaged directory SUB: directory SUB has a chain that loops"}},
        Damage{"a directory chain off the disk",
               [](SampleDisk& s) { s.disk.linkDirectory(s.sub, 5000); },
               {"damaged directory SUB: directory SUB has a chain that leaves the disk"}}));

}  // namespace
}  // namespace atr
