// Packed NoDOS disks read back: every packed segment is expanded, so the program is the XEX file
// the disk was built from; damaged ZX02 data is reported as such.
#include <gtest/gtest.h>

#include <algorithm>

#include "fs/boot/nodos_files.h"
#include "nodos/nodos_disk_fixture.h"
#include "support/error_of.h"
#include "support/run_vorka.h"
#include "support/xex_builder.h"
#include "support/zx02_inputs.h"

namespace atr::test {
namespace {

std::string readError(const DiskImage& image) {
    return errorOf([&image] { readNoDosFiles(image); });
}

// A text segment that packs well, one too short to try, random bytes that do not get shorter.
Bytes mixedProgram() {
    return XexBuilder()
        .segment(0x3000, shapedBytes(Shape::Text, 3000))
        .segment(0x2000, Bytes(15, 0xEA))
        .marker()
        .segment(0x5000, shapedBytes(Shape::Random, 700))
        .segment(0x6000, shapedBytes(Shape::Screen, 960))
        .run(0x2000)
        .bytes();
}

// The offset of the first packed segment's header (00 00 and `start`) in the disk's data.
std::size_t packedHeaderOffset(const DiskImage& image, std::uint16_t start) {
    Bytes data;
    for (std::uint32_t n = 1; n <= image.sectorCount; ++n)
        data.insert(data.end(), image.sector(n).begin(), image.sector(n).end());
    const Bytes header = {0x00, 0x00, static_cast<std::uint8_t>(start),
                          static_cast<std::uint8_t>(start >> 8)};
    return static_cast<std::size_t>(
        std::search(data.begin(), data.end(), header.begin(), header.end()) - data.begin());
}

TEST(NoDosPackedFiles, APackedProgramReadsBackAsTheXexItWasBuiltFrom) {
    const Bytes xex = mixedProgram();
    for (bool showLoading : {true, false}) {
        const BuiltDisk disk = buildDisk(xex, packedOptions(showLoading));
        EXPECT_EQ(disk.report.programs.at(0).packedCount, 2);
        const std::vector<NoDosFile> files = readNoDosFiles(disk.image);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].contents, xex);
        EXPECT_TRUE(files[0].hadPackedSegments);
        EXPECT_EQ(files[0].lastSector, disk.report.lastUsedSector);
        EXPECT_EQ(noDosName(disk.image), "NoDOS (one XEX program, ZX02, no DOS)");
    }
}

TEST(NoDosPackedFiles, RealProgramsReadBackByteForByte) {
    const std::filesystem::path folder = corpusDirectory() / "xex";
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << "corpus not available";
    for (const char* name : {"yoomp_pa.xex", "madpascal_pacmad.xex", "orneta.xex"}) {
        const Bytes xex = readBytes(folder / name);
        const BuiltDisk disk = buildDisk(xex, packedOptions());
        EXPECT_GT(disk.report.programs.at(0).packedCount, 0) << name;
        EXPECT_EQ(readNoDosFiles(disk.image).at(0).contents, xex) << name;
    }
}

TEST(NoDosPackedFiles, DamagedZx02DataIsReportedAsSuch) {
    const BuiltDisk disk = buildDisk(mixedProgram(), packedOptions(false));
    const std::size_t header = packedHeaderOffset(disk.image, 0x3000);
    ASSERT_LT(header, disk.image.sectorCount * 128u);

    DiskImage garbled = disk.image;
    for (std::size_t i = header + 4; i < header + 12; ++i)
        garbled.sector(1 + i / 128)[i % 128] = 0xFF;  // a number with too many bits
    EXPECT_EQ(readError(garbled), "damaged NoDOS disk (ZX02 data)");
    EXPECT_EQ(noDosName(garbled), "NoDOS (one XEX program, ZX02, no DOS)");

    DiskImage truncated = disk.image;
    truncated.sectorCount = static_cast<std::uint32_t>((header + 40) / 128 + 1);
    EXPECT_EQ(readError(truncated), "damaged NoDOS disk (ZX02 data)");
}

}  // namespace
}  // namespace atr::test
