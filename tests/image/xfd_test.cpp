// XFD images: raw sectors whose geometry comes from the file size, found by the name .xfd, and
// saved back as raw sectors.
#include <gtest/gtest.h>

#include <filesystem>

#include "image/disk_image.h"
#include "support/error_of.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"

namespace atr {
namespace {

using test::errorOf;

// i * 13 alone would repeat every 256 bytes. Adding i / 256 makes neighbouring blocks differ, so
// data taken from the wrong slot is noticed.
Bytes numbered(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
    return bytes;
}

// Raw sectors have no signature, so the default name is what makes these bytes an XFD image.
DiskImage loadXfd(const Bytes& bytes, const char* name = "disk.xfd") {
    DiskImage image;
    image.loadBytes(bytes, name);
    return image;
}

struct XfdSize {
    std::size_t size;
    std::uint16_t sectorSize;
    std::uint32_t sectors;
    bool fullSizeBoot;
    const char* description;
};

TEST(Xfd, GeometryComesFromTheSize) {
    // The double-density sizes must be matched before the general rule, since they divide by 128
    // too: 184320 would otherwise be 1440 sectors of 128 bytes. The short layouts are 384 + 717 *
    // 256 = 183936 and 384 + 1437 * 256 = 368256.
    const XfdSize sizes[] = {
        {92160, 128, 720, false, "720 sectors x 128 bytes (SD)"},
        {133120, 128, 1040, false, "1040 sectors x 128 bytes (ED)"},
        {183936, 256, 720, false, "720 sectors x 256 bytes (DD)"},
        {184320, 256, 720, true, "720 sectors x 256 bytes (DD)"},
        {368256, 256, 1440, false, "1440 sectors x 256 bytes (DD)"},
        {368640, 256, 1440, true, "1440 sectors x 256 bytes (DD)"},
        // Any other size is a disk of 128-byte sectors, 184320 - 128 too.
        {184192, 128, 1439, false, "1439 sectors x 128 bytes (SD)"},
        {3 * 128, 128, 3, false, "3 sectors x 128 bytes (SD)"},
    };
    for (const XfdSize& c : sizes) {
        const Bytes bytes = numbered(c.size);
        const DiskImage image = loadXfd(bytes);
        EXPECT_EQ(image.sourceKind, ImageKind::Xfd) << c.size;
        EXPECT_EQ(image.sectorSize, c.sectorSize) << c.size;
        EXPECT_EQ(image.sectorCount, c.sectors) << c.size;
        EXPECT_EQ(image.fullSizeBootSectors, c.fullSizeBoot) << c.size;
        EXPECT_EQ(image.describe(), c.description) << c.size;
        EXPECT_EQ(image.data, bytes) << c.size;  // nothing is cut or moved
    }
}

TEST(Xfd, SectorsSitWhereTheLayoutPutsThem) {
    const Bytes full = numbered(184320);
    const DiskImage fullBoot = loadXfd(full);
    // The boot sectors lie 256 bytes apart and the view covers the first 128 bytes of the slot, so
    // sector 4 starts at 768. In the short layout below it starts at 384.
    EXPECT_EQ(fullBoot.sector(2).data(), fullBoot.data.data() + 256);
    EXPECT_EQ(fullBoot.sector(2).size(), 128u);
    EXPECT_EQ(fullBoot.sector(4)[0], full[768]);
    const DiskImage shortBoot = loadXfd(numbered(183936));
    EXPECT_EQ(shortBoot.sectorOffset(4), 384u);
}

// Five bytes beyond 720 sectors are an error here, whereas an ATR load drops a part of a sector.
// 256 bytes are two whole sectors and 0 bytes divide evenly as well, so both need the check for
// the smallest size.
TEST(Xfd, SizesThatHoldNoDiskAreRefused) {
    EXPECT_EQ(errorOf([] { loadXfd(Bytes(92160 + 5, 0)); }),
              "XFD image of 92165 bytes: not a whole number of 128-byte sectors");
    EXPECT_EQ(errorOf([] { loadXfd(Bytes(256, 0)); }), "image too small");
    EXPECT_EQ(errorOf([] { loadXfd(Bytes{}); }), "image too small");
}

// The bytes decide first; the name only for bytes without a signature.
TEST(Xfd, TheNameDecidesOnlyForRawBytes) {
    // The extension has to match in capitals too.
    EXPECT_EQ(loadXfd(numbered(92160), "GAME.XFD").sourceKind, ImageKind::Xfd);
    EXPECT_EQ(errorOf([] { loadXfd(Bytes(92160, 0), "disk.atr"); }), "not an ATR image");
    // The file is loaded under the default name disk.xfd, yet its signature makes it an ATR image.
    // The size bytes stay 0, which declares nothing and lets the whole body count.
    Bytes atr(16 + 92160, 0);
    atr[0] = 0x96;
    atr[1] = 0x02;
    atr[4] = 128;
    EXPECT_EQ(loadXfd(atr).sourceKind, ImageKind::Atr);
    // A boot sector that begins like a DCM pass header ($FA, pass 1) is still raw sectors.
    Bytes boot(92160, 0);
    boot[0] = 0xFA;
    boot[1] = 0x01;
    EXPECT_EQ(loadXfd(boot).sourceKind, ImageKind::Xfd);
}

TEST(Xfd, SavesBackAsRawSectorsInItsLayout) {
    test::TempDir dir;
    // One size for each layout: 128-byte sectors, full-size boot sectors and short boot sectors.
    // Sector 4 lies at offset 384, 768 and 384 in turn, so a save that moved sectors would show.
    for (std::size_t size : {std::size_t{92160}, std::size_t{184320}, std::size_t{183936}}) {
        DiskImage image = loadXfd(numbered(size));
        image.sector(4)[0] = 0xAA;
        image.sector(1)[0] = 0xBB;
        // The same name is used in each round, so from the second round on the save replaces an
        // existing file.
        image.save(dir / "disk.xfd");
        EXPECT_EQ(test::readBytes(dir / "disk.xfd"), image.data) << size;
        // The geometry is worked out again from the file size, so a save that added or dropped
        // bytes would change the layout found here.
        const DiskImage reloaded = loadXfd(test::readBytes(dir / "disk.xfd"));
        EXPECT_EQ(reloaded.sector(4)[0], 0xAA) << size;
        EXPECT_EQ(reloaded.sector(1)[0], 0xBB) << size;
        EXPECT_EQ(reloaded.fullSizeBootSectors, image.fullSizeBootSectors) << size;
    }
}

TEST(Xfd, CorpusImagesLoad) {
    const auto folder = test::corpusDirectory() / "xfd";
    // Ends the test here as skipped, so a checkout without the corpus does not count as a failure.
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << "corpus not available";
    DiskImage sd;
    sd.loadFile(folder / "dos25_sd.xfd");
    EXPECT_EQ(sd.describe(), "720 sectors x 128 bytes (SD)");
    DiskImage dd;
    dd.loadFile(folder / "raw_dd_per_slot_named_atr.xfd");
    EXPECT_TRUE(dd.fullSizeBootSectors);
    EXPECT_EQ(dd.sector(1)[1], 1);  // the boot sector's count of boot sectors
}

}  // namespace
}  // namespace atr
