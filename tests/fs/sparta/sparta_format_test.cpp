// Formatting: an empty volume that the factory takes for SpartaDOS, whose root holds the
// directories asked for, that the consistency checks pass and that takes files.
#include <gtest/gtest.h>

#include "fs/factory.h"
#include "fs/sparta/sparta_fs.h"
#include "image/disk_image.h"
#include "support/pattern_bytes.h"
#include "support/sparta_check.h"

namespace atr::test {
namespace {

TEST(SpartaFormat, EmptyVolumesOpenTakeFilesAndStayConsistent) {
    const struct {
        std::uint16_t sectorSize;
        std::uint32_t sectorCount;
        std::vector<std::string> directories;
        std::uint32_t free;  // all but boot, bitmap, directories and the last sector
    } cases[] = {
        {128, 720, {}, 720 - 7},
        {256, 2880, {}, 2880 - 8},
        {128, 1040, {"DOS"}, 1040 - 10},
        {256, 720, {"DOS", "GAMES.OLD"}, 720 - 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sectorCount) + " x " + std::to_string(c.sectorSize));
        DiskImage image = makeBlankImage(c.sectorSize, c.sectorCount);
        image.sector(1)[7] = 0x80;  // the boot sectors' signature
        SpartaFs::format(image, "VOLUME", c.directories);
        EXPECT_EQ(checkSpartaDisk(image), std::vector<std::string>{});
        const auto fs = openFileSystem(image);
        EXPECT_EQ(fs->dosName(), "SpartaDOS 2.x/3.x file system");
        EXPECT_EQ(fs->volumeName(), "VOLUME");
        EXPECT_EQ(fs->freeSectors(), c.free);
        std::vector<std::string> listed;
        for (const DirEntry& entry : fs->listDirectory(true)) {
            EXPECT_TRUE(entry.isDirectory);
            listed.push_back(entry.path);
        }
        EXPECT_EQ(listed, c.directories);
        const std::string into = c.directories.empty() ? "" : c.directories.back();
        fs->writeFile(into, "A.COM", patternBytes(3000, 1), {2024, 1, 2, 3, 4, 5});
        fs->writeFile("", "B.COM", patternBytes(10, 2), {});
        EXPECT_EQ(checkSpartaDisk(image), std::vector<std::string>{});
        const auto files = readSpartaFiles(image);
        ASSERT_EQ(files.size(), c.directories.size() + 2);
        EXPECT_EQ(files.back().contents, patternBytes(10, 2));
    }
}

}  // namespace
}  // namespace atr::test
