// Which DOS 2 family variant a disk is taken for, and the name the engine gives it.
#include <gtest/gtest.h>

#include "fs/dos2/dos2_fs.h"
#include "fs/factory.h"
#include "support/dos2_builder.h"

namespace atr::test {
namespace {

// Each test has Dos2Builder lay out a volume in memory, may overwrite single boot, VTOC or
// directory bytes, and then compares what detectDos2Variant or openFileSystem makes of the image.
// Edits to one builder add up, so a later expectation sees every earlier change and the order of
// the steps matters. Where a name depends on the members of Dos2Fs, the object is constructed
// directly with a chosen variant, which leaves detection out of the result.
struct VolumeCase {
    Dos2Variant variant;
    std::uint16_t sectorSize;
    std::uint32_t sectorCount;
    std::uint32_t clusterSize;
    const char* dosName;
};

TEST(Dos2Detect, BuiltVolumesOpenAsTheirVariant) {
    const VolumeCase cases[] = {
        {Dos2Variant::Dos1, 128, 720, 1, "Atari DOS 1"},
        {Dos2Variant::Dos2, 128, 720, 1, "Atari DOS 2"},
        {Dos2Variant::Dos2, 256, 720, 1, "Atari DOS 2"},
        {Dos2Variant::Dos25, 128, 1040, 1, "Atari DOS 2.5 (enhanced density)"},
        {Dos2Variant::MyDos, 128, 720, 1, "MyDOS"},
        {Dos2Variant::MyDos, 128, 1040, 1, "MyDOS"},
        {Dos2Variant::MyDos, 256, 1440, 1, "MyDOS"},
        {Dos2Variant::MyDos, 256, 8000, 1, "MyDOS"},
        {Dos2Variant::LiteDos, 128, 720, 1, "LiteDOS (1 sectors/cluster)"},
        {Dos2Variant::LiteDos, 256, 2880, 8, "LiteDOS (8 sectors/cluster)"},
        {Dos2Variant::UnknownVtoc, 128, 720, 1, "DOS 2 compatible (unknown VTOC, read-only)"},
    };
    for (const VolumeCase& c : cases) {
        // The std::string in the middle makes this a string concatenation; two plain character
        // pointers could not be added.
        SCOPED_TRACE(c.dosName + std::string(" ") + std::to_string(c.sectorCount));
        Dos2Builder disk(c.variant, c.sectorSize, c.sectorCount, c.clusterSize);
        disk.addFile("A.COM", Bytes(10, 1));
        EXPECT_EQ(detectDos2Variant(disk.image()), c.variant);
        const auto fs = openFileSystem(disk.image());
        EXPECT_EQ(fs->dosName(), c.dosName);
        EXPECT_EQ(fs->isReadOnly(), c.variant == Dos2Variant::UnknownVtoc);
        EXPECT_EQ(fs->hasSubdirectories(), c.variant == Dos2Variant::MyDos);
        // The last three bytes of a data sector hold the link and the byte count, so 128 leaves
        // 125 for data and 256 leaves 253.
        EXPECT_EQ(fs->bytesPerDataSector(), c.sectorSize - 3u);
    }
}

TEST(Dos2Detect, GeometryAndVtocSettleTies) {
    // A DOS 2 VTOC on a 1040-sector image whose second VTOC counts 0 free is DOS 2.5.
    Dos2Builder wide(Dos2Variant::Dos2, 128, 1040);
    EXPECT_EQ(detectDos2Variant(wide.image()), Dos2Variant::Dos25);
    // More than 304 free sectors above 719 cannot be DOS 2.5.
    putLe16(wide.sector(1024).data() + 122, 305);
    // Sectors 720 to 1023 are 304 in number, which makes 305 the smallest count that rules DOS 2.5
    // out.
    EXPECT_EQ(detectDos2Variant(wide.image()), Dos2Variant::Dos2);

    // VTOC code 3 makes MyDOS whatever the boot sector says, with two map sectors.
    Dos2Builder myDos(Dos2Variant::MyDos, 128, 1040);
    myDos.sector(1)[0] = 0;
    // If the builder wrote code 2 here, the next expectation would test the boot sector rule
    // instead, so the test stops.
    ASSERT_EQ(myDos.sector(360)[0], 3);
    EXPECT_EQ(detectDos2Variant(myDos.image()), Dos2Variant::MyDos);
    // At one bit per sector, counted from sector 0, 1040 sectors take 131 bytes of map, more than
    // one 128-byte sector holds.
    EXPECT_EQ(Dos2Fs(myDos.image(), Dos2Variant::MyDos).vtocSectors(), 2u);
    // Code 2 needs the "M".
    Dos2Builder small(Dos2Variant::MyDos);
    small.sector(1)[0] = 0;
    EXPECT_EQ(detectDos2Variant(small.image()), Dos2Variant::Dos2);

    // DOS 1 only on single density.
    Dos2Builder dos1(Dos2Variant::Dos1, 256);
    EXPECT_EQ(detectDos2Variant(dos1.image()), Dos2Variant::Dos2);
}

TEST(Dos2Detect, ImplausibleDirectoriesAndVtocsAreRejectedOrReadOnly) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("A.COM", Bytes(10, 1));
    disk.addFile("B.COM", Bytes(10, 1));
    // A free count above the total leaves only the read-only reading.
    putLe16(disk.sector(360).data() + 3, 800);
    // The directory is still plausible, so the disk stays readable; a bad directory, as below,
    // gives no variant at all.
    EXPECT_EQ(detectDos2Variant(disk.image()), Dos2Variant::UnknownVtoc);

    Dos2Builder zeroStart(Dos2Variant::Dos2);
    zeroStart.addFile("A.COM", Bytes(10, 1));
    zeroStart.addFile("B.COM", Bytes(10, 1));
    putLe16(zeroStart.entry("B.COM") + 3, 0);
    // One live entry with an impossible start is enough to refuse the disk, though A.COM is sound.
    // Sectors count from 1, so 0 and 721 lie just outside a 720-sector disk.
    EXPECT_EQ(detectDos2Variant(zeroStart.image()), std::nullopt);
    putLe16(zeroStart.entry("B.COM") + 3, 721);
    EXPECT_EQ(detectDos2Variant(zeroStart.image()), std::nullopt);
    // The start sector is still 721, so only the flag byte can change the outcome.
    zeroStart.entry("B.COM")[0] = 0x80;  // deleted entries are not judged
    EXPECT_EQ(detectDos2Variant(zeroStart.image()), Dos2Variant::Dos2);

    const DiskImage blank = makeBlankImage(128, 720);
    EXPECT_EQ(detectDos2Variant(blank), std::nullopt);
    // The root directory fills sectors 361 to 368, so 367 sectors are one too few to hold it.
    EXPECT_EQ(detectDos2Variant(makeBlankImage(128, 367)), std::nullopt);

    // LiteDOS must count every sector of the disk.
    Dos2Builder lite(Dos2Variant::LiteDos, 128, 720, 4);
    putLe16(lite.sector(360).data() + 1, 719);
    // Only LiteDOS is ruled out; which variant the disk falls back to is left open.
    EXPECT_NE(detectDos2Variant(lite.image()), Dos2Variant::LiteDos);
}

TEST(Dos2Detect, FreeDosAndWolfDosNames) {
    Dos2Builder disk(Dos2Variant::MyDos, 256, 720);
    Dos2Fs fs(disk.image(), Dos2Variant::MyDos);
    fs.autorunExtension = "WR";
    EXPECT_EQ(fs.dosName(), "WolfDOS");
    // The extension is still "WR", so this also shows that the FreeDOS flags take precedence over
    // the WolfDOS name.
    fs.isFreeDos = fs.isFreeDos2 = true;
    EXPECT_EQ(fs.dosName(), "FreeDOS 2 (MyDOS file system, 16-bit sector links)");
    EXPECT_FALSE(fs.hasSubdirectories());

    Dos2Builder dos25(Dos2Variant::Dos25);
    Dos2Fs free25(dos25.image(), Dos2Variant::Dos25);
    free25.isFreeDos = true;
    EXPECT_EQ(free25.dosName(), "FreeDOS (Atari DOS 2.5 file system, enhanced density)");
    Dos2Builder dos2(Dos2Variant::Dos2);
    Dos2Fs free2(dos2.image(), Dos2Variant::Dos2);
    free2.isFreeDos = true;
    EXPECT_EQ(free2.dosName(), "FreeDOS (Atari DOS 2 file system)");
}

TEST(Dos2Detect, FreeDos2BootAreaThroughTheFactory) {
    Dos2Builder disk(Dos2Variant::MyDos, 256, 1440);
    // Eight filler bytes put "AR" at offset 8 of sector 2, where the autorun extension expected
    // below comes from, and "FreeDOS 2" at offset 12.
    const std::string marks = "????????AR0 FreeDOS 2";
    std::copy(marks.begin(), marks.end(), disk.sector(2).begin());
    const auto fs = openFileSystem(disk.image());
    EXPECT_EQ(fs->dosName(), "FreeDOS 2 (MyDOS file system, 16-bit sector links)");
    EXPECT_FALSE(fs->hasSubdirectories());
    EXPECT_EQ(fs->autorunExtension, "AR");
}

}  // namespace
}  // namespace atr::test
