// Crafted damage to DOS 2 volumes and the exact reports it gives (random damage to every engine
// is in tests/fs/damage_test.cpp).
#include <gtest/gtest.h>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_test_util.h"
#include "support/dos2_builder.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"

namespace atr::test {
namespace {

TEST(Dos2Damage, CraftedDefectsAreReportedExactly) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addDirectory("DIR");
    disk.addFile("DIR\\IN.COM", patternBytes(500));
    disk.addFile("LONG.COM", patternBytes(700));
    disk.addFile("OUT.COM", patternBytes(300));
    // A directory entry whose sectors run past the end of the disk is listed but not entered;
    // nothing can be written into it.
    disk.addDirectory("EDGE");
    putLe16(disk.entry("EDGE") + 3, 716);
    // A chain link past the last sector.
    auto last = disk.sector(disk.sectorsOf("OUT.COM")[1]);
    last[125] = (last[125] & 0xFC) | 0x03;
    last[126] = 0xFF;

    auto fs = disk.open();
    const auto entries = fs->listDirectory(false);
    EXPECT_EQ(pathsOf(entries),
              (std::vector<std::string>{"DIR", "DIR\\IN.COM", "LONG.COM", "OUT.COM", "EDGE"}));
    EXPECT_TRUE(entryNamed(entries, "OUT.COM").isDamaged);
    EXPECT_EQ(entryNamed(entries, "OUT.COM").size, 250u);
    EXPECT_EQ(errorOf([&] { fs->readFile(entryNamed(entries, "OUT.COM")); }),
              "damaged sector chain in OUT.COM");
    EXPECT_EQ(errorOf([&] { fs->writeFile("EDGE", "X", {}, {}); }), "directory not found: EDGE");
    // Deleting a damaged file frees what its chain reached.
    const std::uint32_t freeBefore = fs->freeSectors();
    fs->deleteFile(entryNamed(entries, "OUT.COM"));
    EXPECT_EQ(fs->freeSectors(), freeBefore + 2);
    EXPECT_EQ(errorOf([&] { fs->undeleteFile(entryNamed(fs->listDirectory(true), "OUT.COM")); }),
              "cannot undelete, sector chain is broken");
}

}  // namespace
}  // namespace atr::test
