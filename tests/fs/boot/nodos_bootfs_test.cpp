// NoDOS disks through the engine the listing and extraction commands use.
#include <gtest/gtest.h>

#include "fs/factory.h"
#include "nodos/nodos_disk_fixture.h"
#include "support/pattern_bytes.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

TEST(NoDosBootFs, ListsTheLoaderAndTheProgramAndReadsItBack) {
    const Bytes xex = XexBuilder().segment(0x2000, patternBytes(1000, 1)).run(0x2000).bytes();
    BuiltDisk disk = buildDisk(xex);
    const std::unique_ptr<FileSystem> engine = openFileSystem(disk.image);
    EXPECT_EQ(engine->dosName(), "NoDOS (one XEX program, no DOS)");
    const std::vector<DirEntry> entries = engine->listDirectory(false);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].fileName, "BOOT.BIN");
    EXPECT_EQ(entries[0].size, 3u * 128 - 6);
    EXPECT_EQ(entries[1].fileName, "PROGRAM.XEX");
    EXPECT_EQ(entries[1].size, xex.size());
    EXPECT_EQ(entries[1].sectorCount, disk.report.lastUsedSector - 3);
    EXPECT_EQ(engine->readFile(entries[1]), xex);
}

}  // namespace
}  // namespace atr::test
