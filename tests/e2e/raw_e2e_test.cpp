// -raw as a user runs it: the sectors written, the bytes left alone, the warning on DOS disks,
// the guards of NoDOS disks and the runs that end without saving.
#include "fs/boot/nodos_files.h"
#include "support/atx_builder.h"
#include "support/cas_builder.h"
#include "support/image_run.h"
#include "support/pattern_bytes.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

// Where sector n lies in an ATR file, worked out here apart from DiskImage: 256-byte disks keep
// sectors 1-3 as 128-byte sectors at the start.
std::size_t atrOffset(std::uint16_t sectorSize, std::uint32_t n) {
    // Sectors count from 1, and 0 would wrap around in the unsigned subtraction. On a 256-byte
    // disk sector 3 starts at 16 + 256 = 272, sector 4 at 16 + 384 = 400 and sector 5 at 656.
    if (sectorSize == 256) return 16 + (n <= 3 ? (n - 1) * 128 : 384 + (n - 4) * 256);
    return 16 + (n - 1) * sectorSize;
}

std::size_t atrSectorLength(std::uint16_t sectorSize, std::uint32_t n) {
    return sectorSize == 256 && n <= 3 ? 128 : sectorSize;
}

// The ATR file after data was written from sector `first` on: whole sectors, zero behind the data.
Bytes afterWrite(Bytes atr, std::uint16_t sectorSize, std::uint32_t first, const Bytes& data) {
    // Works on a copy of the file. For 300 bytes from sector 900 it fills two sectors of 128 and
    // puts the remaining 44 bytes into sector 902, followed by 84 zeros. There is no check against
    // the end of the file, so the caller must pass data that fits.
    std::size_t done = 0;
    for (std::uint32_t n = first; done < data.size(); ++n) {
        const std::size_t offset = atrOffset(sectorSize, n);
        const std::size_t length = atrSectorLength(sectorSize, n);
        const std::size_t count = std::min(length, data.size() - done);
        // The whole sector is cleared before the data goes in, so old bytes behind a short last
        // piece do not survive in the expected image.
        std::fill_n(atr.begin() + offset, length, 0);
        std::copy_n(data.begin() + done, count, atr.begin() + offset);
        done += count;
    }
    return atr;
}

class RawRun : public ImageRunTest {
protected:
    // The base class is constructed first, so its directory already exists here. Tests that need
    // other data overwrite this file.
    RawRun() { writeBytes(dir / "data.bin", patternBytes(300, 7)); }
};

TEST_F(RawRun, DosDisksAreWrittenWithAWarning) {
    // One write: the disk to build, the sector as the user types it, the length of the data, and
    // the first and last sector that must be reported.
    struct Case {
        Dos2Variant variant;
        std::uint16_t sectorSize;
        std::uint32_t sectorCount;
        std::string sectorText;
        std::size_t length;
        std::uint32_t first;
        std::uint32_t last;
    };
    // The first four cases spell the same sector in different ways: $384 and 0x384 are 900, and
    // octal 1604 is 512 + 384 + 4 = 900. The fifth exactly fills the last sector of the disk, and
    // its range is still printed with both ends, as 720-720.
    const Case cases[] = {
        {Dos2Variant::Dos25, 128, 1040, "900", 300, 900, 902},
        {Dos2Variant::Dos25, 128, 1040, "$384", 300, 900, 902},
        {Dos2Variant::Dos25, 128, 1040, "0x384", 300, 900, 902},
        {Dos2Variant::Dos25, 128, 1040, "01604", 300, 900, 902},  // a leading 0 is octal
        {Dos2Variant::MyDos, 128, 720, "720", 128, 720, 720},
        {Dos2Variant::MyDos, 256, 720, "2", 600, 2, 5},  // 128 + 128 + 256 + 88 bytes
        {Dos2Variant::Dos2, 128, 720, "4", 10, 4, 4},    // over a file's first sector
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sectorText + " on " + std::to_string(c.sectorCount));
        Dos2Builder disk(c.variant, c.sectorSize, c.sectorCount);
        disk.addFile("A.COM", Bytes(200, 1));
        // The target sectors are filled with 0xEE beforehand, so that the zeros behind the data
        // must come from the write and not from an empty disk. Boot sectors 1-3 are left out and
        // keep their contents.
        for (std::uint32_t n = std::max(c.first, 4u); n <= c.last; ++n) {
            std::fill(disk.sector(n).begin(), disk.sector(n).end(), 0xEE);
        }
        save(disk);
        const Bytes data = patternBytes(c.length, 3);
        writeBytes(dir / "data.bin", data);
        const RunResult result = run({"a.atr", "-raw=data.bin@" + c.sectorText});
        const std::string range = std::to_string(c.first) + "-" + std::to_string(c.last);
        EXPECT_EQ(result.out, "Wrote data.bin (" + std::to_string(c.length) +
                                  " bytes) to sectors " + range + "\n");
        EXPECT_EQ(result.err, "Warning: -raw writes sectors " + range +
                                  " directly, the DOS of the disk does not know about them\n");
        EXPECT_EQ(result.exitCode, 0);
        // The whole file is compared, which shows that the directory and the sector map were not
        // updated for the written sectors.
        EXPECT_EQ(imageBytes(), afterWrite(disk.atrBytes(), c.sectorSize, c.first, data));
    }
}

TEST_F(RawRun, FailuresEndTheRunAndChangeNothing) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addFile("X", Bytes(10, 1));
    save(disk);
    const Bytes before = imageBytes();
    writeBytes(dir / "129.bin", Bytes(129, 1));
    writeBytes(dir / "empty.bin", Bytes{});
    // 129 bytes need two sectors, one more than is left from 720, and 300 bytes from 719 would
    // reach sector 721. The argument "." names a directory, which cannot be read as a file.
    const struct {
        std::string argument;
        std::string error;
    } cases[] = {
        {"-raw=129.bin@720",
         "-raw: 129.bin (129 bytes) does not fit from sector 720, the disk has 720 sectors"},
        {"-raw=data.bin@719",
         "-raw: data.bin (300 bytes) does not fit from sector 719, the disk has 720 sectors"},
        {"-raw=data.bin@5000",
         "-raw: data.bin (300 bytes) does not fit from sector 5000, the disk has 720 sectors"},
        {"-raw=missing.bin@4", "-raw: cannot read missing.bin"},
        {"-raw=.@4", "-raw: cannot read ."},
        {"-raw=empty.bin@4", "-raw: empty.bin is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        // The deletion succeeds in memory and prints its line, then -raw fails. The missing
        // listing shows that -l no longer runs, and the unchanged file shows that the deletion was
        // not saved either.
        const RunResult result = run({"a.atr", "-d", "X", c.argument, "-l"});
        EXPECT_EQ(result.out, "delete X\n");
        EXPECT_EQ(result.err, "Error: " + c.error + "\nChanges were not saved.\n");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(imageBytes(), before);
    }
}

TEST_F(RawRun, AtxAndCasImagesAreReadOnly) {
    const Bytes atx = AtxBuilder(0).addTrack(0, {{1, 0, Bytes(128, 0x11)}}).build();
    const Bytes cas = CasBuilder().file(Bytes(300, 2)).build();
    // The data file exists and sector 1 is a valid number, so the refusal can come only from the
    // kind of image.
    for (const auto& [name, bytes] : {std::pair{"a.atx", atx}, std::pair{"a.cas", cas}}) {
        writeBytes(dir / name, bytes);
        const RunResult result = run({name, "-raw=data.bin@1"});
        EXPECT_EQ(result.err, "Error: -raw: the image is read only\n") << name;
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(readBytes(dir / name), bytes);
    }
}

class RawOnNoDosRun : public RawRun {
protected:
    RawOnNoDosRun() { writeBytes(dir / "PROG.XEX", program); }
    // Members are initialized before the constructor body runs, so the program is complete when
    // the constructor writes it to PROG.XEX, although it is declared below.
    const Bytes program = XexBuilder().segment(0x2000, patternBytes(1000, 2)).run(0x2000).bytes();
};

TEST_F(RawOnNoDosRun, DataBehindTheProgramAsTheUsageShows) {
    // One run creates the disk and writes to it. The enhanced-density disk has 1040 sectors, so
    // sectors 900-902 exist, which they would not on the default disk of 720.
    const RunResult result = run({"g.atr", "-x=ed", "PROG.XEX", "-raw=data.bin@900"});
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the output.
    EXPECT_EQ(result.out.rfind("Created g.atr: NoDOS disk", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("\nWrote data.bin (300 bytes) to sectors 900-902\n"),
              std::string::npos)
        << result.out;
    // Unlike on a DOS disk there is no warning, because the write stays clear of the loader and
    // the program.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    const Bytes image = imageBytes("g.atr");
    ASSERT_EQ(image.size(), 16u + 1040 * 128);
    const Bytes data = readBytes(dir / "data.bin");
    EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + atrOffset(128, 900)));
    DiskImage disk;
    disk.loadFile(dir / "g.atr");
    // Reading the program back from the disk proves that the raw write left it intact. at(0)
    // throws, and so fails the test, if no file is found.
    EXPECT_EQ(readNoDosFiles(disk).at(0).contents, program);
}

TEST_F(RawOnNoDosRun, LoaderAndProgramAreRefused) {
    // 1000 bytes of program behind the 3 boot sectors of the default loader end in sector 14.
    ASSERT_EQ(run({"g.atr", "-x", "PROG.XEX"}).exitCode, 0);
    // The quiet loader takes two boot sectors where the default one takes three, and the error
    // must give the range that fits each disk.
    ASSERT_EQ(run({"q.atr", "-x=quiet", "PROG.XEX"}).exitCode, 0);
    ASSERT_EQ(run({"big.atr", "-x=sectors=800", "PROG.XEX"}).exitCode, 0);
    // Of sectors 14-16 only the first belongs to the program, and this one sector is enough for a
    // refusal. The hints differ with the size: a disk of 720 sectors is offered both -x=ed and
    // -x=sectors=N, one of 800 only the latter.
    const struct {
        const char* image;
        std::string argument;
        std::string error;
    } cases[] = {
        {"g.atr", "-raw=data.bin@3", "-raw: sectors 1-3 hold the NoDOS loader"},
        {"q.atr", "-raw=data.bin@2", "-raw: sectors 1-2 hold the NoDOS loader"},
        {"g.atr", "-raw=data.bin@14",
         "-raw: sectors 14-16 would overwrite PROGRAM.XEX (sectors 4-14)"},
        {"g.atr", "-raw=data.bin@900",
         "-raw: data.bin (300 bytes) does not fit from sector 900, the disk has 720 sectors "
         "(-x=ed makes a disk with 1040, -x=sectors=N any size)"},
        {"big.atr", "-raw=data.bin@799",
         "-raw: data.bin (300 bytes) does not fit from sector 799, the disk has 800 sectors "
         "(-x=sectors=N makes a larger disk)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const Bytes before = imageBytes(c.image);
        const RunResult result = run({c.image, c.argument});
        // Nothing was changed before the refusal in these runs, so the error comes without the
        // line about unsaved changes.
        EXPECT_EQ(result.err, "Error: " + c.error + "\n");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(imageBytes(c.image), before);
    }
    const Bytes before = imageBytes("g.atr");
    // Sector 15 is the first one behind the program, which ends in sector 14. Together with the
    // refusal at 14 this fixes the boundary to the sector.
    const RunResult behind = run({"g.atr", "-raw=data.bin@15"});
    EXPECT_EQ(behind.out, "Wrote data.bin (300 bytes) to sectors 15-17\n");
    EXPECT_EQ(behind.err, "");
    EXPECT_EQ(imageBytes("g.atr"), afterWrite(before, 128, 15, readBytes(dir / "data.bin")));
}

}  // namespace
}  // namespace atr::test
