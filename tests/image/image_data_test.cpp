// An ATR file is mapped, not read: the image must still behave as the bytes of the file, changes
// must stay in memory until a save, and the file must never see a change that was rolled back.
#include "image/image_data.h"

#include <gtest/gtest.h>

#include "image/disk_image.h"
#include "image/image_checkpoint.h"
#include "support/pattern_bytes.h"
#include "support/temp_dir.h"

namespace atr {
namespace {

// An ATR file of `dataBytes` bytes of pattern whose header declares `declaredBytes`.
Bytes atrFile(std::uint16_t sectorSize, std::size_t dataBytes, std::size_t declaredBytes) {
    Bytes bytes{0x96, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    putLe16(&bytes[2], static_cast<std::uint16_t>(declaredBytes / 16));
    bytes[6] = static_cast<std::uint8_t>(declaredBytes / 16 >> 16);
    putLe16(&bytes[4], sectorSize);
    const Bytes body = test::patternBytes(dataBytes);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

struct FileCase {
    const char* what;
    std::uint16_t sectorSize;
    std::size_t dataBytes;
    std::size_t declaredBytes;
};

// The mapped file is cut to the declared size, grown by a missing part of a sector, and laid out
// as the same bytes read into memory are.
TEST(ImageData, AMappedFileGivesTheImageItsBytesGive) {
    const FileCase cases[] = {
        {"exact", 128, 720 * 128, 720 * 128},
        {"longer than declared", 128, 720 * 128 + 200, 720 * 128},
        {"a part of a sector short", 256, 720 * 256 - 100, 720 * 256},
        {"full-size boot sectors", 256, 720 * 256, 720 * 256},
        {"more than a sector short", 256, 700 * 256, 720 * 256},
    };
    test::TempDir dir;
    for (const FileCase& c : cases) {
        const Bytes file = atrFile(c.sectorSize, c.dataBytes, c.declaredBytes);
        test::writeBytes(dir / "disk.atr", file);
        DiskImage mapped;
        mapped.loadFile(dir / "disk.atr");
        DiskImage read;
        read.loadBytes(file);
        EXPECT_EQ(mapped.data, Bytes(read.data)) << c.what;
        EXPECT_EQ(mapped.sectorCount, read.sectorCount) << c.what;
        EXPECT_EQ(mapped.fullSizeBootSectors, read.fullSizeBootSectors) << c.what;
        EXPECT_EQ(mapped.loadWarnings, read.loadWarnings) << c.what;
        EXPECT_EQ(mapped.toBytes(), read.toBytes()) << c.what;
    }
}

TEST(ImageData, ChangesStayInMemoryUntilSavedAndRollBackWhole) {
    test::TempDir dir;
    const Bytes file = atrFile(256, 720 * 256, 720 * 256);
    test::writeBytes(dir / "disk.atr", file);
    DiskImage image;
    image.loadFile(dir / "disk.atr");
    const Bytes before = image.data;
    {
        ImageCheckpoint checkpoint(image);
        image.sector(5)[0] = 0xEE;
        image.sector(720)[255] = 0xEE;
    }
    EXPECT_EQ(image.data, before);

    DiskImage copy = image;
    {
        ImageCheckpoint checkpoint(image);
        image.sector(5)[0] = 0xEE;
        checkpoint.commit();
    }
    EXPECT_EQ(copy.data, before) << "a copy has bytes of its own";
    EXPECT_EQ(test::readBytes(dir / "disk.atr"), file) << "nothing reaches the file unsaved";

    image.save(dir / "disk.atr");
    Bytes changed = file;
    changed[16 + image.sectorOffset(5)] = 0xEE;
    EXPECT_EQ(test::readBytes(dir / "disk.atr"), changed);
    EXPECT_EQ(image.sector(5)[0], 0xEE);
    image.sector(6)[0] = 0xDD;  // the image stays usable after its file was replaced
    EXPECT_EQ(image.sector(6)[0], 0xDD);
}

TEST(ImageData, ResizingAndAssigningAMappedFile) {
    test::TempDir dir;
    test::writeBytes(dir / "bytes", Bytes{1, 2, 3, 4, 5, 6});
    auto read = host::mapRegularFile(dir / "bytes", 100);
    ASSERT_EQ(read.status, host::ReadStatus::Ok);
    ImageData data(std::move(read.file), 2);
    EXPECT_EQ(data, (Bytes{3, 4, 5, 6}));
    data.resize(3);
    EXPECT_EQ(data, (Bytes{3, 4, 5}));
    data.resize(5, 9);
    EXPECT_EQ(data, (Bytes{3, 4, 5, 9, 9}));
    data[0] = 7;
    EXPECT_EQ(test::readBytes(dir / "bytes"), (Bytes{1, 2, 3, 4, 5, 6}));
    ImageData moved = std::move(data);
    EXPECT_EQ(moved, (Bytes{7, 4, 5, 9, 9}));
    EXPECT_TRUE(data.empty());
    const Bytes two{1, 2};
    moved.assign(two.begin(), two.end());
    EXPECT_EQ(moved, two);
}

}  // namespace
}  // namespace atr
