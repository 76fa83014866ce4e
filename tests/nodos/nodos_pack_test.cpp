// -x=pack in the builder: the packing loaders, which segments are packed, the packed stream and
// the report, and packSegments spreading the work.
#include <gtest/gtest.h>

#include "nodos/nodos_disk_fixture.h"
#include "nodos/xex.h"
#include "nodos/zx02_compress.h"
#include "nodos/zx02_pack.h"
#include "support/xex_builder.h"
#include "support/zx02_inputs.h"

namespace atr::test {
namespace {

// Joins the first program's sectors and cuts the result to bytesOnDisk, because the last sector is
// rarely full. Without the cut, a check of the stream's last bytes would look at the sector's
// unused rest instead.
Bytes streamOf(const BuiltDisk& disk) {
    const NoDosProgram& program = disk.report.programs.at(0);
    Bytes bytes;
    for (std::uint32_t n = program.firstSector; n <= program.lastSector; ++n)
        bytes.insert(bytes.end(), disk.image.sector(n).begin(), disk.image.sector(n).end());
    bytes.resize(program.bytesOnDisk);
    return bytes;
}

// The loading display costs one boot sector, 5 instead of 4.
TEST(NoDosPack, PackingUsesLoaders275And246) {
    const Bytes xex = XexBuilder().segment(0x3000, shapedBytes(Shape::Text, 2000)).bytes();
    const BuiltDisk quiet = buildDisk(xex, packedOptions(false));
    EXPECT_EQ(quiet.report.bootSectors, 4u);
    EXPECT_TRUE(quiet.report.packed);
    const BuiltDisk loading = buildDisk(xex, packedOptions(true));
    EXPECT_EQ(loading.report.bootSectors, 5u);
    EXPECT_TRUE(loading.report.spinnerShown);
    EXPECT_TRUE(loading.report.progressShown);
    // loaderEnd is the last address in use, hence the + 1. The area is 768 bytes: the 5 boot
    // sectors and 128 bytes more.
    EXPECT_EQ(loading.report.loaderEnd - loading.report.loaderPage * 256 + 1, 5u * 128 + 128);
}

// The cases sit in pairs around each limit. End addresses are inclusive, so $2000-$200F is 16
// bytes, the shortest segment worth trying. One byte in a forbidden area rules out the whole
// segment: $B000-$C000 fails by its last byte, $01F0-$0200 by touching page 2, and $03F0-$0400 by
// starting in page 3 although it ends in page 4.
TEST(NoDosPack, WhichSegmentsArePackingJobs) {
    const struct {
        std::uint32_t start;
        std::uint32_t end;
        bool job;
    } cases[] = {
        {0x2000, 0x200E, false},  // 15 bytes
        {0x2000, 0x200F, true},   // 16 bytes
        {0xB000, 0xBFFF, true},  {0xB000, 0xC000, false},
        {0xD000, 0xD7FF, false}, {0x0070, 0x00FF, false},  // the system's zero page
        {0x0080, 0x00FF, true},  {0x0400, 0x04FF, true},
        {0x01F0, 0x0200, false},  // pages 2 and 3: vectors, shadows, SIO
        {0x0300, 0x033F, false}, {0x03F0, 0x0400, false},
    };
    for (const auto& c : cases) {
        XexSegment segment;
        segment.start = c.start;
        segment.end = c.end;
        EXPECT_EQ(isPackingJob(segment), c.job) << std::hex << c.start << "-" << c.end;
    }
}

// Being a packing job is not enough; the packed form must also be shorter. Of the six segments,
// RUN included, just the text and the sixteen equal bytes pass both tests. The 100 zeros at $C000
// would compress well, so they show that the address alone keeps a segment unpacked.
TEST(NoDosPack, OnlySegmentsThatGetShorterAreStoredPacked) {
    const Bytes text = shapedBytes(Shape::Text, 3000);
    const Bytes sixteen(16, 0x55);
    const Bytes xex = XexBuilder()
                          .segment(0x3000, text)
                          .segment(0x2000, Bytes(15, 0xEA))                  // too short to try
                          .segment(0x5000, shapedBytes(Shape::Random, 700))  // gets longer
                          .segment(0xC000, Bytes(100, 0))                    // ROM area: never
                          .segment(0x6000, sixteen)
                          .run(0x2000)
                          .bytes();
    const BuiltDisk disk = buildDisk(xex, packedOptions(false));
    const NoDosProgram& program = disk.report.programs.at(0);
    EXPECT_EQ(program.segmentCount, 6);
    EXPECT_EQ(program.packedCount, 2);
    const Bytes stream = streamOf(disk);
    EXPECT_LT(stream.size(), xex.size());

    // The text's segment: the header 00 00 and its start, then the ZX02 data.
    Bytes textPacked = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x30};
    const Bytes textStream = zx02Compress(text);
    textPacked.insert(textPacked.end(), textStream.begin(), textStream.end());
    EXPECT_NE(std::search(stream.begin(), stream.end(), textPacked.begin(), textPacked.end()),
              stream.end());
    // The 4-byte header is followed by 5 bytes of ZX02 data in place of 16. They are written out
    // here, so this check does not depend on zx02Compress, unlike the one for the text.
    Bytes sixteenPacked = {0x00, 0x00, 0x00, 0x60, 0x3F, 0x55, 0x6A, 0xAA, 0x80};
    EXPECT_NE(std::search(stream.begin(), stream.end(), sixteenPacked.begin(), sixteenPacked.end()),
              stream.end());
    // The stream closes with a packed header whose start address is zero too, and nothing behind
    // it.
    EXPECT_EQ(Bytes(stream.end() - 4, stream.end()), (Bytes{0x00, 0x00, 0x00, 0x00}));
}

// The random 12000 bytes do not shrink and fill almost all of the 100 sectors (12800 bytes), so
// the boot sectors and the packed text no longer fit.
TEST(NoDosPack, AProgramThatDoesNotFitPackedIsAnErrorAndNoFile) {
    const Bytes xex = XexBuilder()
                          .segment(0x2000, shapedBytes(Shape::Random, 12000))
                          .segment(0x9000, shapedBytes(Shape::Text, 4000))
                          .bytes();
    NoDosOptions options = packedOptions(false);
    options.sectors = 100;
    const std::string error = buildError(xex, options);
    // The compared part is "XEX is too big: " (16 characters), the size and " by" (3), hence 19
    // plus the digits. The size is that of the unpacked XEX, 16010 bytes. The number of sectors
    // needed depends on the compressor, so it is left out of the comparison.
    EXPECT_EQ(error.substr(0, 19 + std::to_string(xex.size()).size()),
              "XEX is too big: " + std::to_string(xex.size()) + " by");
    EXPECT_NE(error.find("sectors, the disk has 100"), std::string::npos) << error;
}

// The result is indexed by file and then by segment, with an empty entry where a segment is not a
// packing job. Each file has one such segment in a different place, 40 bytes in page 3 as the
// second of one file and 8 bytes as the first of the other, so results that closed the gaps or
// mixed up the files would be noticed.
TEST(NoDosPack, PackSegmentsFillsEachFilesOwnSlots) {
    const XexFile first = parseXex(XexBuilder()
                                       .segment(0x2000, shapedBytes(Shape::Text, 5000, 1))
                                       .segment(0x0300, shapedBytes(Shape::Text, 40, 2))
                                       .segment(0x8000, shapedBytes(Shape::Screen, 960, 3))
                                       .bytes(),
                                   "first");
    const XexFile second = parseXex(XexBuilder()
                                        .segment(0x4000, Bytes(8, 1))
                                        .segment(0x4000, shapedBytes(Shape::Program, 9000, 4))
                                        .segment(0x6000, shapedBytes(Shape::MixedRuns, 300, 5))
                                        .bytes(),
                                    "second");
    const XexFile* const files[] = {&first, &second};
    const std::vector<std::vector<Bytes>> results = packSegments(files);
    ASSERT_EQ(results.size(), 2u);
    for (std::size_t f = 0; f < 2; ++f) {
        const XexFile& file = *files[f];
        // The sizes are asserted before indexing, as a missing slot would otherwise be read out of
        // bounds.
        ASSERT_EQ(results[f].size(), file.segments.size());
        for (std::size_t s = 0; s < file.segments.size(); ++s) {
            const XexSegment& segment = file.segments[s];
            // The expected value is the plain compressor output, whether or not it is shorter than
            // the segment: dropping packed data that does not pay is not the job of packSegments.
            const Bytes expected =
                isPackingJob(segment)
                    ? zx02Compress(
                          std::span(file.bytes).subspan(segment.dataOffset, segment.length()))
                    : Bytes{};
            EXPECT_EQ(results[f][s], expected) << "file " << f << " segment " << s;
        }
    }
    // C++ has no arrays of length zero, so the empty list is made by taking the first 0 elements
    // of a filled one. No files must give no results.
    const XexFile* const none[] = {&second, &second};
    EXPECT_EQ(packSegments(std::span(none).first(0)).size(), 0u);
}

}  // namespace
}  // namespace atr::test
