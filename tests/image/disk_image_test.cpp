/*
 * Builds ATR files in memory, loads them into a DiskImage and checks the geometry, the sector
 * views, the repair of wrong sizes, the refusals and what a save leaves on disk. The bytes come
 * from atrFile, whose declared size can differ from the body, and errorOf gives the message of a
 * thrown error for comparison. The geometry table runs through one parameterised test, while the
 * other tests set up their own images. Tests that save work in a temporary directory, so that a
 * listing of it shows leftovers of a save.
 */
#include "image/disk_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fs/atr_error.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"
#include "support/temp_dir.h"

namespace atr {
namespace {

using test::errorOf;

// An ATR file: header declaring `declaredBytes` (paragraph count) and `dataBytes` of body.
Bytes atrFile(std::uint16_t sectorSize, std::size_t dataBytes, std::size_t declaredBytes) {
    // The header takes 16 bytes and the body follows it directly, so body offset n is file offset
    // 16 + n.
    Bytes bytes(16 + dataBytes, 0);
    bytes[0] = 0x96;
    bytes[1] = 0x02;
    // The size is stored in units of 16 bytes and a remainder is lost. For 720 * 128 = 92160 bytes
    // this gives 5760, or 0x1680: byte 2 is 0x80, byte 3 is 0x16 and byte 6 is 0.
    const std::size_t paragraphs = declaredBytes / 16;
    bytes[2] = paragraphs & 0xFF;
    bytes[3] = (paragraphs >> 8) & 0xFF;
    // The high byte of the size stands apart from the other two, because the sector size takes
    // bytes 4 and 5.
    bytes[6] = (paragraphs >> 16) & 0xFF;
    bytes[4] = sectorSize & 0xFF;
    bytes[5] = sectorSize >> 8;
    const Bytes body = test::patternBytes(dataBytes);
    std::copy(body.begin(), body.end(), bytes.begin() + 16);
    return bytes;
}

// The declared size is rounded down to whole paragraphs, so a body of 700 bytes is declared as 43
// paragraphs, or 688 bytes.
Bytes atrFile(std::uint16_t sectorSize, std::size_t dataBytes) {
    return atrFile(sectorSize, dataBytes, dataBytes);
}

// Loads into a temporary image, so no state of an earlier load can affect the message.
std::string loadError(const Bytes& bytes) {
    return errorOf([&] { DiskImage().loadBytes(bytes); });
}

// The first two fields are the input for atrFile, the rest is what the loaded image must report.
// keptBytes is lower than dataBytes where the body ends in a part of a sector.
struct GeometryCase {
    std::uint16_t sectorSize;
    std::size_t dataBytes;
    std::uint32_t sectors;
    bool fullSizeBoot;
    std::size_t keptBytes;
    const char* description;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing parameter, so it
// has to stay in the namespace of GeometryCase.
void PrintTo(const GeometryCase& c, std::ostream* out) {
    *out << c.sectorSize << " bytes, " << c.dataBytes << " data bytes";
}

class GeometryTest : public ::testing::TestWithParam<GeometryCase> {};

// Runs once for each row of the table below, with a new image each time, so a failing row does not
// disturb the next.
TEST_P(GeometryTest, WorksOutSectorsLayoutAndDescription) {
    const GeometryCase& c = GetParam();
    DiskImage image;
    image.loadBytes(atrFile(c.sectorSize, c.dataBytes));
    EXPECT_EQ(image.sectorSize, c.sectorSize);
    EXPECT_EQ(image.sectorCount, c.sectors);
    EXPECT_EQ(image.fullSizeBootSectors, c.fullSizeBoot);
    EXPECT_EQ(image.data.size(), c.keptBytes);
    EXPECT_EQ(image.describe(), c.description);
}

// With 256-byte sectors the size tells the two layouts apart: 384 + 717 * 256 = 183936 bytes means
// three boot sectors of 128 bytes, 720 * 256 = 184320 means that they fill whole slots. The rows
// with 1040 and 1041 sectors pin the ED label to the exact count.
INSTANTIATE_TEST_SUITE_P(
    Layouts, GeometryTest,
    ::testing::Values(
        GeometryCase{128, 720 * 128, 720, false, 720 * 128, "720 sectors x 128 bytes (SD)"},
        GeometryCase{128, 1040 * 128, 1040, false, 1040 * 128, "1040 sectors x 128 bytes (ED)"},
        GeometryCase{128, 1041 * 128, 1041, false, 1041 * 128, "1041 sectors x 128 bytes (SD)"},
        // Bytes that do not fill a whole sector are dropped.
        GeometryCase{128, 720 * 128 + 100, 720, false, 720 * 128, "720 sectors x 128 bytes (SD)"},
        GeometryCase{256, 384 + 717 * 256, 720, false, 384 + 717 * 256,
                     "720 sectors x 256 bytes (DD)"},
        GeometryCase{256, 720 * 256, 720, true, 720 * 256, "720 sectors x 256 bytes (DD)"},
        // Short layout: sectors 1-3 and one whole 256-byte sector fit in 700 bytes.
        GeometryCase{256, 700, 4, false, 640, "4 sectors x 256 bytes (DD)"},
        GeometryCase{256, 500, 3, false, 384, "3 sectors x 256 bytes (DD)"},
        GeometryCase{512, 100 * 512, 100, false, 100 * 512, "100 sectors x 512 bytes (QD)"}));

// Sector numbers start at 1. In the short layout sectors 1-3 take 128 bytes each, so sector 4
// starts at 3 * 128 = 384 and sector 720 lies 716 whole sectors after it.
TEST(DiskImage, SectorOffsetsFollowTheLayout) {
    DiskImage shortBoot;
    shortBoot.loadBytes(atrFile(256, 384 + 717 * 256));
    EXPECT_EQ(shortBoot.sectorOffset(2), 128u);
    EXPECT_EQ(shortBoot.sectorOffset(4), 384u);
    EXPECT_EQ(shortBoot.sectorOffset(720), 384u + 716 * 256);
    EXPECT_EQ(shortBoot.sectorLength(1), 128u);
    EXPECT_EQ(shortBoot.sector(3).size(), 128u);
    EXPECT_EQ(shortBoot.sector(4).size(), 256u);

    DiskImage fullBoot;
    fullBoot.loadBytes(atrFile(256, 720 * 256));
    // In the full-size layout the boot sectors lie 256 bytes apart but still give 128 bytes each.
    // Offset and length must therefore be worked out separately.
    EXPECT_EQ(fullBoot.sectorOffset(2), 256u);
    EXPECT_EQ(fullBoot.sectorLength(2), 128u);
    EXPECT_EQ(fullBoot.sector(2).size(), 128u);
    // Comparing addresses shows that sector() gives a view into data and not a copy; sector 4
    // begins at 3 * 256 = 768.
    EXPECT_EQ(fullBoot.sector(4).data(), fullBoot.data.data() + 768);
}

// The valid numbers are 1 to 720. Both ends are tried, and sectorOffset has to refuse a bad number
// by itself, since it can be called without sector().
TEST(DiskImage, SectorsOutsideTheDiskAreRefused) {
    DiskImage image;
    image.loadBytes(atrFile(128, 720 * 128));
    EXPECT_THROW(image.sector(721), AtrError);
    EXPECT_EQ(errorOf([&] { image.sector(0); }), "sector 0 out of range");
    EXPECT_EQ(errorOf([&] { image.sectorOffset(721); }), "sector 721 out of range");
}

// A declared size beyond the body would add sectors the file never held (a damaged size field
// may declare megabytes), so only a partly held last sector is completed.
TEST(DiskImage, DeclaredSizeCutsTheBodyOrCompletesItsLastSector) {
    struct Case {
        std::uint16_t sectorSize;
        std::size_t dataBytes;
        std::size_t declaredBytes;
        std::uint32_t sectors;
        bool warned;
    };
    // In the third row the body ends 28 bytes into sector 720, so 100 bytes are added. In the last
    // row 23160832 / 16 is 0x161680, the right 0x1680 of a 92160-byte disk with 0x16 in the high
    // byte.
    const Case cases[] = {
        {128, 720 * 128, 10 * 128, 10, false},          // cut to the declared size
        {128, 30 * 128, 0, 30, false},                  // nothing declared
        {128, 720 * 128 - 100, 720 * 128, 720, false},  // last sector completed
        {256, 720 * 256 - 200, 720 * 256, 720, false},  // and its layout kept
        {128, 100 * 128, 720 * 128, 100, true},         // whole sectors are not invented
        {128, 720 * 128, 23160832, 720, true},          // a stray high byte of the size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dataBytes << " bytes, " << c.declaredBytes);
        DiskImage image;
        image.loadBytes(atrFile(c.sectorSize, c.dataBytes, c.declaredBytes));
        EXPECT_EQ(image.sectorCount, c.sectors);
        EXPECT_EQ(image.loadWarnings.size(), c.warned ? 1u : 0u);
        // Picks the two rows whose last sector was completed; the added bytes must be zero.
        if (c.sectors == 720 && c.dataBytes < 720u * c.sectorSize) {
            EXPECT_EQ(image.sector(720).back(), 0);
        }
        // Saved, the header tells the size of what was loaded.
        const Bytes saved = image.toBytes();
        EXPECT_EQ(saved.size(), 16 + image.data.size());
        // Puts the paragraph count together from bytes 2, 3 and 6, the reverse of atrFile. It must
        // hold for the rows with a wrong declared size too.
        EXPECT_EQ((le16(&saved[2]) + 65536u * saved[6]) * 16u, image.data.size());
    }
    DiskImage damaged;
    damaged.loadBytes(atrFile(128, 100 * 128, 720 * 128));
    EXPECT_EQ(damaged.loadWarnings.front(),
              "the ATR header declares 92160 bytes, the file holds 12800; only the sectors it "
              "holds are used");
    // A second load into the same image must drop the warnings of the first, or they would be
    // shown for a sound file.
    damaged.loadBytes(atrFile(128, 720 * 128));
    EXPECT_TRUE(damaged.loadWarnings.empty());
}

// The three boot sectors of 128 bytes are the least an image may hold: 300 and 256 data bytes both
// fall short of 384. The run of 92160 zeros shows that a disk-like size does not make up for
// missing signature bytes.
TEST(DiskImage, RejectsWhatIsNoUsableAtr) {
    EXPECT_EQ(loadError(Bytes{1, 2, 3}), "not an ATR image");
    EXPECT_EQ(loadError(Bytes(92160, 0)), "not an ATR image");
    EXPECT_EQ(loadError(atrFile(300, 4096)), "unsupported sector size 300");
    EXPECT_EQ(loadError(atrFile(256, 300)), "image too small");
    EXPECT_EQ(loadError(atrFile(128, 2 * 128)), "image too small");
}

// The header declares 0 here, so the whole body is used. The saved header must then hold 92160 /
// 16 = 5760 paragraphs.
TEST(DiskImage, ToBytesRewritesTheSizeFromTheData) {
    Bytes file = atrFile(128, 720 * 128, 0);
    file[9] = 0xAB;  // bytes 7-15 are kept as loaded
    DiskImage image;
    image.loadBytes(file);
    const Bytes out = image.toBytes();
    // Stops the test on a wrong length, because the std::equal below runs over the length of out
    // and would read past the end of file if out were longer.
    ASSERT_EQ(out.size(), 16u + 720 * 128);
    EXPECT_EQ(out[2], (720 * 8) & 0xFF);
    EXPECT_EQ(out[3], (720 * 8) >> 8);
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(out[9], 0xAB);
    EXPECT_TRUE(std::equal(out.begin() + 16, out.end(), file.begin() + 16));
}

// The names in a directory, to see that a save leaves nothing else behind.
std::vector<std::string> namesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(directory))
        names.push_back(item.path().filename().string());
    // A directory iterator gives names in no fixed order, so they are sorted before a test
    // compares them.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DiskImage, SaveWritesTheImageAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    DiskImage image;
    image.loadBytes(atrFile(128, 720 * 128, 0));
    // Writes through the view into the image, so the saved file has to contain a change made after
    // loading.
    image.sector(5)[0] = 0x42;
    image.save(dir / "disk.atr");
    EXPECT_EQ(test::readBytes(dir / "disk.atr"), image.toBytes());
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"disk.atr"});
}

TEST(DiskImage, FailedSavesLeaveTheOldFileUntouched) {
    test::TempDir dir;
    const Bytes old = atrFile(128, 720 * 128);
    DiskImage image;
    image.loadBytes(old);
    image.sector(1)[0] = 0x55;

    // The temporary file cannot be created.
    EXPECT_EQ(errorOf([&] { image.save(dir / "missing" / "a.atr"); }), "cannot write image file");

    // The target cannot be replaced: the target is whole and the temporary file is gone.
    std::filesystem::create_directories(dir / "b.atr" / "inside");
    // A directory with contents cannot be replaced by a file, so this save fails at its last step,
    // when the temporary file has already been written and must be removed.
    EXPECT_EQ(errorOf([&] { image.save(dir / "b.atr"); }), "cannot replace image file");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "b.atr" / "inside"));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"b.atr"});
}

TEST(DiskImage, OnlyAtrImagesCanBeSaved) {
    test::TempDir dir;
    DiskImage image;
    image.loadBytes(atrFile(128, 720 * 128));
    // Relabelling a loaded ATR image gives another kind without needing a file of that kind. The
    // refusal has to come before any file is created, hence the checks for both names.
    image.sourceKind = ImageKind::Cas;
    EXPECT_THROW(image.save(dir / "tape.atr"), AtrError);
    EXPECT_FALSE(std::filesystem::exists(dir / "tape.atr.tmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "tape.atr"));
}

// Nothing is loaded, so the answers have to follow from sourceKind alone.
TEST(DiskImage, OnlyAtrAndXfdImagesAreWritable) {
    DiskImage image;
    for (ImageKind kind : {ImageKind::Atr, ImageKind::Atx, ImageKind::Cas, ImageKind::Xfd,
                           ImageKind::Dcm, ImageKind::Pro}) {
        image.sourceKind = kind;
        EXPECT_EQ(image.canSave(), kind == ImageKind::Atr || kind == ImageKind::Xfd);
        EXPECT_EQ(image.recordsProtectedDisk(), kind == ImageKind::Atx || kind == ImageKind::Pro);
    }
}

// Whatever the image came from, the ATR copy has the usual layout and a header of its size.
TEST(DiskImage, SaveAsAtrWritesTheUsualLayout) {
    test::TempDir dir;
    Bytes raw(720 * 256);
    // Gives each 128-byte half of a slot the number of its place, modulo 256. Sector 2 is then
    // filled with 2 and the unused half before it with 1, so a copy from the wrong half shows up.
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>(i / 128);
    DiskImage xfd;
    xfd.loadBytes(raw, "disk.xfd");
    // Without full-size boot sectors in the source there would be no layout to convert, and the
    // rest would prove nothing.
    ASSERT_TRUE(xfd.fullSizeBootSectors);
    xfd.saveAsAtr(dir / "copy.atr");
    EXPECT_FALSE(std::filesystem::exists(dir / "copy.atr.tmp"));
    const Bytes atr = test::readBytes(dir / "copy.atr");
    // The unused halves of the three boot slots are left out: 184320 - 3 * 128 = 183936 bytes,
    // which the header must declare as 11496 paragraphs.
    ASSERT_EQ(atr.size(), 16u + 384 + 717 * 256);
    EXPECT_EQ(atr[0], 0x96);
    EXPECT_EQ(le16(&atr[2]) + 65536 * atr[6], (384 + 717 * 256) / 16);
    DiskImage copy;
    copy.loadBytes(atr);
    EXPECT_EQ(copy.sourceKind, ImageKind::Atr);
    EXPECT_FALSE(copy.fullSizeBootSectors);
    // The two images place their sectors at different offsets, so they are compared by sector
    // number and not by their data as a whole.
    for (std::uint32_t n = 1; n <= 720; ++n) {
        ASSERT_TRUE(std::ranges::equal(copy.sector(n), xfd.sector(n))) << "sector " << n;
    }

    DiskImage tape;
    tape.loadBytes(atrFile(128, 720 * 128));
    tape.sourceKind = ImageKind::Cas;
    EXPECT_THROW(tape.saveAsAtr(dir / "tape.atr"), AtrError);
    EXPECT_FALSE(std::filesystem::exists(dir / "tape.atr"));
}

TEST(DiskImage, LoadFileReportsAMissingFile) {
    test::TempDir dir;
    DiskImage image;
    EXPECT_EQ(errorOf([&] { image.loadFile(dir / "missing.atr"); }), "cannot open image file");
    // A directory exists but is no image file, and must give an AtrError too, not some other
    // exception.
    EXPECT_THROW(image.loadFile(dir.path()), AtrError);
}

// The blank image never came from a file, so the reload shows that toBytes gives it a complete
// header from which the same geometry is found.
TEST(DiskImage, BlankImagesUseTheShortBootLayout) {
    DiskImage image = makeBlankImage(256, 720);
    EXPECT_FALSE(image.fullSizeBootSectors);
    EXPECT_EQ(image.data.size(), 384u + 717 * 256);
    DiskImage reloaded;
    reloaded.loadBytes(image.toBytes());
    EXPECT_EQ(reloaded.sectorCount, 720u);
    EXPECT_EQ(reloaded.describe(), "720 sectors x 256 bytes (DD)");
}

}  // namespace
}  // namespace atr
