// The consistency check of DOS 2 family disks against the rules of the DOS that wrote them: what
// each layout counts and where the map stops, and which disks only get notes because their boot
// sectors belong to a DOS whose rules are not known.
#include <gtest/gtest.h>

#include "fs/dos2/dos2_layout.h"
#include "support/dos2_builder.h"
#include "support/dos2_check.h"
#include "support/loop_cases.h"
#include "support/pattern_bytes.h"

namespace atr::test {
namespace {

using namespace dos2;

struct Seen {
    std::string kind;
    bool note;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> findingsOf(Dos2Builder& disk) {
    std::vector<Seen> seen;
    for (const Finding& finding : disk.open()->checkConsistency())
        seen.push_back({finding.kind, finding.note});
    return seen;
}

void setTotal(Dos2Builder& disk, std::uint32_t total) {
    putLe16(disk.sector(vtocSector).data() + vtocTotal, total);
}

void bootAt(Dos2Builder& disk, std::uint8_t flag, std::uint16_t load) {
    disk.sector(1)[0] = flag;
    putLe16(disk.sector(1).data() + 2, load);
}

struct Case {
    const char* name;
    Dos2Variant variant;
    void (*shape)(Dos2Builder& disk);
    std::vector<Seen> expected;
    bool fixChangesImage;
};

const Case cases[] = {
    // Tools leave sector 720 free on DOS 2.5 disks; DOS 2.5 counts 721-1023 only.
    {"DOS 2.5 with sector 720 free",
     Dos2Variant::Dos25,
     [](Dos2Builder& disk) { dos2SetFree(disk.image(), Dos2Variant::Dos25, 720, true); },
     {},
     false},
    // A VTOC that counts 708 sectors (MyDOS's habit on 720 sectors) maps and counts 720.
    {"DOS 2 map counting sector 720",
     Dos2Variant::Dos2,
     [](Dos2Builder& disk) {
         setTotal(disk, dos2Total + 1);
         disk.sector(vtocSector)[mapOffset + 90] |= 0x80;
         std::uint8_t* free = disk.sector(vtocSector).data() + vtocFree;
         putLe16(free, le16(free) + 1);
     },
     {},
     false},
    // MyDOS counting 707 sectors on a 720-sector disk leaves 720 out, marked used.
    {"MyDOS volume ending at 719",
     Dos2Variant::MyDos,
     [](Dos2Builder& disk) {
         setTotal(disk, dos2Total);
         dos2SetFree(disk.image(), Dos2Variant::MyDos, 720, false);
         dos2RecountFree(disk.image(), Dos2Variant::MyDos);
     },
     {},
     false},
    // A single density volume in an enhanced density image leaves the second VTOC unused.
    {"DOS 2.5 single density volume",
     Dos2Variant::Dos25,
     [](Dos2Builder& disk) {
         setTotal(disk, dos2Total);
         std::fill_n(disk.sector(dos25SecondVtoc).data(), 128, 0);
     },
     {},
     false},
    // Sectors 721-1023 all used and owned by nothing: a disk used as a single density one,
    // whose upper area may be lost or held aside. One such sector alone is lost.
    {"DOS 2.5 upper area set aside",
     Dos2Variant::Dos25,
     [](Dos2Builder& disk) {
         for (std::uint32_t s = 721; s < 1024; ++s)
             dos2SetFree(disk.image(), Dos2Variant::Dos25, s, false);
         dos2RecountFree(disk.image(), Dos2Variant::Dos25);
     },
     {{"lost-sector", true}},
     false},
    {"DOS 2.5 upper sector lost",
     Dos2Variant::Dos25,
     [](Dos2Builder& disk) {
         dos2SetFree(disk.image(), Dos2Variant::Dos25, 900, false);
         dos2RecountFree(disk.image(), Dos2Variant::Dos25);
     },
     {{"lost-sector", false}},
     true},
    // A loader that boots at $0800 may keep code in sectors no file owns, and count otherwise.
    {"unknown boot",
     Dos2Variant::Dos2,
     [](Dos2Builder& disk) {
         bootAt(disk, 0x80, 0x0800);
         dos2SetFree(disk.image(), Dos2Variant::Dos2, 500, false);
         std::uint8_t* free = disk.sector(vtocSector).data() + vtocFree;
         putLe16(free, le16(free) + 5);
     },
     {{"lost-sector", true}, {"free-count", true}, {"unknown-dos", true}},
     false},
    // XDOS on enhanced density writes a MyDOS map by rules of its own.
    {"another DOS's boot on a MyDOS map",
     Dos2Variant::MyDos,
     [](Dos2Builder& disk) {
         bootAt(disk, 'X', 0x0700);
         dos2SetFree(disk.image(), Dos2Variant::MyDos, 500, false);
     },
     {{"lost-sector", true}, {"free-count", true}, {"unknown-dos", true}},
     false},
    // Without boot code nothing can live outside the files: the lost sector is a problem.
    {"no boot code",
     Dos2Variant::MyDos,
     [](Dos2Builder& disk) {
         std::fill_n(disk.sector(1).data(), 128, 0);
         dos2SetFree(disk.image(), Dos2Variant::MyDos, 500, false);
         dos2RecountFree(disk.image(), Dos2Variant::MyDos);
     },
     {{"lost-sector", false}},
     true},
};

TEST(Dos2Check, FollowsTheRulesOfTheDosThatWroteTheDisk) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dos2Builder disk(c.variant);
        disk.addFile("A.COM", patternBytes(2000, 1));
        c.shape(disk);
        EXPECT_EQ(findingsOf(disk), c.expected);

        const Bytes before = disk.image().data;
        disk.open()->repair();
        EXPECT_EQ(disk.image().data != before, c.fixChangesImage);
        // What the repair leaves is only what was noted.
        for (const Seen& seen : findingsOf(disk))
            EXPECT_TRUE(seen.note) << seen.kind;
    }
}

// DOS 2.5 never uses sector 720, whatever its bit says; neither does a write.
TEST(Dos2Check, Dos25WritesPassSector720) {
    Dos2Builder disk(Dos2Variant::Dos25);
    for (std::uint32_t s = 1; s < 720; ++s)
        dos2SetFree(disk.image(), Dos2Variant::Dos25, s, false);
    dos2SetFree(disk.image(), Dos2Variant::Dos25, 720, true);
    dos2RecountFree(disk.image(), Dos2Variant::Dos25);
    auto fs = disk.open();
    fs->writeFile("", "B.COM", patternBytes(300, 2), {});
    const DirEntry written = fs->listDirectory(false).front();
    EXPECT_EQ(written.firstSector, 721u);
    EXPECT_TRUE(fs->isFree(720));
}

// A count below a whole chain is what the chain proves wrong, and -fix sets it; a count above
// it may belong to a chain cut by damage, and is left.
TEST(Dos2Check, CountsAgainstTheChain) {
    struct CountCase {
        int delta;
        bool repaired;
    };
    for (const CountCase c : {CountCase{-3, true}, CountCase{+2, false}}) {
        SCOPED_TRACE(c.delta);
        Dos2Builder disk(Dos2Variant::Dos2);
        disk.addFile("A.COM", patternBytes(2000, 1));
        const auto length = static_cast<std::uint32_t>(disk.sectorsOf("A.COM").size());
        putLe16(disk.entry("A.COM") + 1, static_cast<std::uint32_t>(length + c.delta));
        const std::vector<Finding> found = disk.open()->checkConsistency();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, "count");
        EXPECT_EQ(found[0].message, "A.COM says " + std::to_string(length + c.delta) +
                                        " sectors, its chain has " + std::to_string(length));

        const std::vector<std::string> repairs = disk.open()->repair();
        EXPECT_EQ(repairs.size(), c.repaired ? 1u : 0u);
        EXPECT_EQ(disk.open()->checkConsistency().empty(), c.repaired);
        if (c.repaired) {
            EXPECT_EQ(checkDos2(*disk.open()), std::vector<std::string>{});
        }
    }
}

// A VTOC total below the sectors its map marks free is a VTOC no reader takes once the counter
// says so: the check names it, and -fix (like any change) stops and leaves the disk as it was.
TEST(Dos2Check, TotalBelowTheFreeSectorsStopsTheRepair) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addFile("A.COM", patternBytes(2000, 1));
    setTotal(disk, 5);
    putLe16(disk.sector(vtocSector).data() + vtocFree, 0);
    const std::vector<Seen> expected = {{"free-count", false}, {"vtoc-total", false}};
    EXPECT_EQ(findingsOf(disk), expected);

    const Bytes before = disk.image().data;
    auto fs = disk.open();
    EXPECT_THROW(fs->repair(), AtrError);
    EXPECT_THROW(fs->deleteFile(fs->listDirectory(false).front()), AtrError);
    EXPECT_EQ(disk.image().data, before);
}

// Names are judged by the DOS whose boot sectors the disk carries; -fix never renames.
TEST(Dos2Check, NamesTheDosCannotUse) {
    struct NameCase {
        Dos2Variant variant;
        const char* fields;  // 8 + 3 bytes
        std::vector<Seen> expected;
    };
    const NameCase cases[] = {
        {Dos2Variant::Dos2, "GAME1   COM", {}},
        {Dos2Variant::Dos2, "GAME_1  COM", {{"name", true}}},
        {Dos2Variant::Dos25, "1GAME   COM", {{"name", true}}},
        {Dos2Variant::MyDos, "GAME_1  COM", {}},
        {Dos2Variant::MyDos, "GA ME   COM", {{"name", false}}},
        {Dos2Variant::Dos2, "GAME\x7F   COM", {{"name", false}}},
        {Dos2Variant::Dos1, "A:B     COM", {{"name", false}}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.fields);
        Dos2Builder disk(c.variant);
        disk.addFile("A.COM", patternBytes(300, 1));
        std::copy_n(c.fields, 11, disk.entry("A.COM") + 5);
        EXPECT_EQ(findingsOf(disk), c.expected);
        const Bytes before = disk.image().data;
        EXPECT_EQ(disk.open()->repair(), std::vector<std::string>{});
        EXPECT_EQ(disk.image().data, before);
    }
}

// On a disk that boots another DOS, even a name no DOS 2 takes is only noted.
TEST(Dos2Check, NamesOnADiskOfAnotherDosAreNotes) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("A.COM", patternBytes(300, 1));
    bootAt(disk, 0x80, 0x0800);
    std::copy_n("A&B     COM", 11, disk.entry("A.COM") + 5);
    const std::vector<Finding> found = disk.open()->checkConsistency();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].message, "A&B.COM has a name the DOS of this disk may not accept: \"&\"");
    EXPECT_TRUE(found[0].note);
}

// A MyDOS directory entry that leads back to its own directory, an ancestor or the root is one
// loop, not eight cross-linked sectors; two entries sharing a directory stay cross-linked.
TEST(Dos2Check, DirectoryLoopsAreNamedOnce) {
    for (const LoopCase& c : loopCases) {
        SCOPED_TRACE(c.message);
        Dos2Builder disk(Dos2Variant::MyDos);
        disk.addDirectory("A");
        disk.addDirectory("A\\B");
        disk.addFile("A\\B\\F.COM", patternBytes(300, 1));
        disk.addDirectory(c.entry);
        for (const std::uint32_t s : disk.sectorsOf(c.entry))
            dos2SetFree(disk.image(), Dos2Variant::MyDos, s, true);
        dos2RecountFree(disk.image(), Dos2Variant::MyDos);
        const std::uint32_t target = *c.target ? disk.directorySector(c.target) : 361;
        putLe16(disk.entry(c.entry) + 3, target);

        auto fs = disk.open();
        const std::vector<Finding> found = fs->checkConsistency();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, "directory-loop");
        EXPECT_EQ(found[0].place, c.entry);
        EXPECT_EQ(found[0].message, c.message);
        EXPECT_FALSE(found[0].note);
        EXPECT_EQ(fs->listDirectory(false).size(), 4u);  // A, A\B, its file, the loop once
        EXPECT_EQ(fs->repair(), std::vector<std::string>{});
    }
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addDirectory("A");
    disk.addDirectory("B");
    putLe16(disk.entry("B") + 3, disk.directorySector("A"));
    for (const std::uint32_t s : disk.sectorsOf("B"))
        dos2SetFree(disk.image(), Dos2Variant::MyDos, s, true);
    dos2RecountFree(disk.image(), Dos2Variant::MyDos);
    std::vector<Seen> crossLinks(8, {"cross-linked", false});
    EXPECT_EQ(findingsOf(disk), crossLinks);
}

}  // namespace
}  // namespace atr::test
