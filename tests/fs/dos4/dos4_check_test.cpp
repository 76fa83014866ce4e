// The DOS 4 consistency check on damaged disks built in code: each fault, and only it, is named.
#include <gtest/gtest.h>

#include "fs/dos4/dos4_fs.h"
#include "support/dos4_builder.h"
#include "support/pattern_bytes.h"

namespace atr {
namespace {

using test::Dos4Builder;
using test::patternBytes;

constexpr Dos4Layout singleDensity{6, 66, 1};

// A on clusters 9-11, B on 12-13, and the deleted C on 14-15, whose links stay in the FAT.
struct SampleDisk {
    Dos4Builder disk{128, 720, 6, 66, 1};
    std::uint32_t a = disk.addFile("A", "COM", patternBytes(2 * 768 + 5, 1));
    std::uint32_t b = disk.addFile("B", "", patternBytes(800, 2));
    std::uint32_t c = disk.addFile("C", "", patternBytes(900, 3), 0x80);

    // The deleted file's clusters are free again, as DOS 4 counts them.
    SampleDisk() { disk.setFat(3, static_cast<std::uint8_t>(120 - 3 - 5)); }
};

// "kind place: message", notes marked.
std::vector<std::string> findingTexts(DiskImage& image) {
    std::vector<std::string> texts;
    for (const Finding& finding : Dos4Fs(image, singleDensity).checkConsistency()) {
        texts.push_back((finding.note ? "note " : "") + finding.kind + " " + finding.place + ": " +
                        finding.message);
    }
    return texts;
}

// The note on a disk where B's two clusters became free.
const char* const freedTwo =
    "note free-count the FAT free counter: the FAT free counter says 672 free sectors, the map "
    "684: the DOS of this disk may count otherwise";

struct Damage {
    const char* name;
    void (*apply)(SampleDisk& sample);
    std::vector<std::string> expected;
};

void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

class Dos4Check : public ::testing::TestWithParam<Damage> {};

TEST_P(Dos4Check, NamesTheFault) {
    SampleDisk sample;
    GetParam().apply(sample);
    EXPECT_EQ(findingTexts(sample.disk.image()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Dos4Check,
    ::testing::Values(
        Damage{"sound", [](SampleDisk&) {}, {}},
        // B's entry names A's chain: B's own clusters are left linking on with no entry.
        Damage{"cross-linked files",
               [](SampleDisk& s) { s.disk.directoryEntry(1)[3] = 9; },
               {"cross-linked cluster 9: cluster 9 is used by both A.COM and B",
                "cross-linked cluster 10: cluster 10 is used by both A.COM and B",
                "cross-linked cluster 11: cluster 11 is used by both A.COM and B",
                "note lost-sector cluster 12: 1 cluster is marked used but no file owns it (12): "
                "the DOS of this disk may keep code or data there",
                freedTwo}},
        Damage{"a chain into the directory",
               [](SampleDisk& s) { s.disk.setFat(13, 66); },
               {"cross-linked cluster 66: cluster 66 is used by both the directory and B"}},
        Damage{"a chain into the boot cluster",
               [](SampleDisk& s) { s.disk.directoryEntry(1)[3] = 8; },
               {"cross-linked cluster 8: cluster 8 is used by both the boot sectors and B",
                "note lost-sector cluster 12: 1 cluster is marked used but no file owns it (12): "
                "the DOS of this disk may keep code or data there",
                freedTwo}},
        Damage{"a loop",
               [](SampleDisk& s) { s.disk.setFat(11, 9); },
               {"damaged A.COM: A.COM has a chain that loops"}},
        Damage{"a link off the disk",
               [](SampleDisk& s) { s.disk.setFat(10, 200); },
               {"damaged A.COM: A.COM points to cluster 200, off the disk",
                "note free-count the FAT free counter: the FAT free counter says 672 free "
                "sectors, the map 678: the DOS of this disk may count otherwise"}},
        Damage{"a first cluster below the numbering",
               [](SampleDisk& s) { s.disk.directoryEntry(1)[3] = 3; },
               {"damaged B: B points to cluster 3, which is not a cluster",
                "note lost-sector cluster 12: 1 cluster is marked used but no file owns it (12): "
                "the DOS of this disk may keep code or data there",
                freedTwo}},
        Damage{"a last sector past its cluster",
               [](SampleDisk& s) { s.disk.setFat(13, 6); },
               {"size B: B ends in sector 7 of a cluster of 6"}},
        Damage{"more bytes than a sector",
               [](SampleDisk& s) { s.disk.directoryEntry(0)[2] = 199; },
               {"size A.COM: A.COM says its last sector holds 200 bytes, more than a sector"}},
        // Only chains with a link are noticed: how DOS 4 marks free clusters is not known.
        Damage{"a chain no entry leads to",
               [](SampleDisk& s) {
                   s.disk.setFat(40, 41);
                   s.disk.setFat(41, 42);
                   s.disk.setFat(42, 0);
               },
               {"note lost-sector clusters 40-41: 2 clusters are marked used but no file owns "
                "them (40-41): the DOS of this disk may keep code or data there"}},
        Damage{"a free counter off by one",
               [](SampleDisk& s) { s.disk.setFat(3, 113); },
               {"note free-count the FAT free counter: the FAT free counter says 678 free "
                "sectors, the map 672: the DOS of this disk may count otherwise"}}));

// Cluster numbers skip 128: on a larger disk a chain through 127 and 129 is sound, and one that
// names 128 is damaged.
TEST(Dos4CheckTest, ClusterNumber128IsNotACluster) {
    Dos4Builder disk(256, 1440, 6, 66, 1);
    disk.addEntry("FAR", "", 0x40, 127, 10);
    disk.setFat(127, 129);
    disk.setFat(129, 0);
    disk.addEntry("BAD", "", 0x40, 130, 10);
    disk.setFat(130, 128);
    disk.setFat(3, static_cast<std::uint8_t>(240 - 3 - 3));
    Dos4Fs fs(disk.image(), singleDensity);
    std::vector<std::string> texts;
    for (const Finding& finding : fs.checkConsistency())
        texts.push_back(finding.message);
    EXPECT_EQ(texts, std::vector<std::string>{"BAD points to cluster 128, which is not a cluster"});
}

}  // namespace
}  // namespace atr
