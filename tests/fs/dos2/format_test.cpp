// Formatting: an empty volume of every variant that the factory takes for that variant, that
// holds nothing, that the consistency checks pass and that takes a file.
#include <gtest/gtest.h>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_test_util.h"
#include "fs/factory.h"
#include "image/disk_image.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"

namespace atr::test {
namespace {

DiskImage formatted(Dos2Variant variant, std::uint16_t sectorSize, std::uint32_t sectorCount,
                    std::uint8_t bootFlag = 0) {
    DiskImage image = makeBlankImage(sectorSize, sectorCount);
    image.sector(1)[0] = bootFlag;
    image.sector(1)[1] = variant == Dos2Variant::Dos1 ? 1 : 3;  // boot sectors
    Dos2Fs::format(image, variant);
    return image;
}

TEST(Dos2Format, EveryVariantFormatsAnEmptyVolumeThatTakesAFile) {
    const struct {
        Dos2Variant variant;
        std::uint16_t sectorSize;
        std::uint32_t sectorCount;
        std::uint32_t free;
        const char* dosName;
    } cases[] = {
        {Dos2Variant::Dos1, 128, 720, 709, "Atari DOS 1"},
        {Dos2Variant::Dos2, 256, 720, 707, "Atari DOS 2"},
        {Dos2Variant::Dos25, 128, 1040, 707 + 303, "Atari DOS 2.5 (enhanced density)"},
        {Dos2Variant::MyDos, 128, 1040, 1027, "MyDOS"},
        {Dos2Variant::MyDos, 256, 8000, 7985, "MyDOS"},
        {Dos2Variant::LiteDos, 128, 720, 715, "LiteDOS (1 sectors/cluster)"},
        // The smallest cluster whose map fits the VTOC sector.
        {Dos2Variant::LiteDos, 128, 2880, 4 * (720 - 3), "LiteDOS (4 sectors/cluster)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dosName) + " " + std::to_string(c.sectorCount));
        DiskImage image = formatted(c.variant, c.sectorSize, c.sectorCount);
        EXPECT_EQ(detectDos2Variant(image), c.variant);
        const auto fs = openFileSystem(image);
        EXPECT_EQ(fs->dosName(), c.dosName);
        EXPECT_TRUE(fs->listDirectory(true).empty());
        EXPECT_EQ(fs->freeSectors(), c.free);
        const auto& dos2 = dynamic_cast<const Dos2Fs&>(*fs);
        EXPECT_EQ(joinLines(checkDos2(dos2)), "");
        fs->writeFile("", "A.COM", patternBytes(2000), {});
        EXPECT_EQ(fs->readFile(entryNamed(fs->listDirectory(false), "A.COM")), patternBytes(2000));
        EXPECT_EQ(joinLines(checkDos2(dos2)), "");
    }
}

TEST(Dos2Format, MyDosVtocCodeFollowsTheBootMark) {
    // With MyDOS's "M" the VTOC code of a small disk is 2; without it 3, or the disk would be
    // taken for DOS 2.
    EXPECT_EQ(formatted(Dos2Variant::MyDos, 128, 720, 'M').sector(360)[0], 2);
    EXPECT_EQ(formatted(Dos2Variant::MyDos, 128, 720).sector(360)[0], 3);
    // 2880 sectors need 371 map bytes: three 128-byte blocks.
    EXPECT_EQ(formatted(Dos2Variant::MyDos, 256, 2880, 'M').sector(360)[0], 4);
}

TEST(Dos2Format, RefusesWhatCannotHoldAVolume) {
    DiskImage small = makeBlankImage(128, 367);
    EXPECT_EQ(errorOf([&] { Dos2Fs::format(small, Dos2Variant::Dos2); }),
              "too few sectors for a DOS 2 file system");
    DiskImage unknown = makeBlankImage(128, 720);
    EXPECT_EQ(errorOf([&] { Dos2Fs::format(unknown, Dos2Variant::UnknownVtoc); }),
              "unknown VTOC format, the disk is read-only");
}

}  // namespace
}  // namespace atr::test
