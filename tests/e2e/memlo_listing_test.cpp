// "vorka DIR -n": the MEMLO of every image in a host directory tree, files first, then each
// subdirectory.
#include <gtest/gtest.h>

#include <cstring>

#include "image/disk_image.h"
#include "support/host_text.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"

namespace atr::test {
namespace {

// Pads the name to 70 columns and adds two blanks. The maximum with the name's own length keeps
// resize() from cutting off a longer name.
std::string line(const std::string& name, const std::string& rest) {
    std::string padded = name;
    padded.resize(std::max<std::size_t>(70, name.size()), ' ');
    return padded + "  " + rest + "\n";
}

void writeImage(const std::filesystem::path& path, const DiskImage& image) {
    writeBytes(path, image.toBytes());
}

// Drives 1 and 2 unless told; drive 8 is DOS 2.5's RAM disk of the 130XE.
DiskImage dos2Image(std::uint8_t drives = 0x03) {
    DiskImage image = makeBlankImage(128, 720);
    // Byte 9 holds the buffer count, byte 10 the drive mask and bytes 12-13 the address $19CC, low
    // byte first. With two drives of 144 bytes and three buffers of 128, MEMLO is $19CC + $120 +
    // $180 = $1C6C. A mask of 0x83 adds drive 8 and gives $1CFC.
    const std::uint8_t header[] = {0x00, 0x03, 0x00, 0x07,   0x40, 0x15, 0x4C,
                                   0x14, 0x07, 0x03, drives, 0x00, 0xCC, 0x19};
    std::memcpy(image.sector(1).data(), header, sizeof header);
    image.sector(2)[99] = 0x85;
    image.sector(2)[100] = 0x24;
    return image;
}

DiskImage noDosImage() {
    DiskImage image = makeBlankImage(256, 720);
    image.sector(1)[1] = 3;
    // Even on a disk with 256-byte sectors the first three have 128 bytes, so the mark still ends
    // at the end of the sector.
    std::memcpy(image.sector(3).data() + 123, "NoDOS", 5);
    return image;
}

TEST(MemloListing, ListsTheTreeAndGoesOnAfterAnError) {
    TempDir dir;
    const std::filesystem::path root = dir / "disks";
    std::filesystem::create_directories(root / "sub" / "deep");
    writeImage(root / "b.ATR", dos2Image());
    writeImage(root / "a.atr", makeBlankImage(128, 720));
    writeBytes(root / "bad.atr", Bytes{'t', 'e', 'x', 't'});
    // This name and the bare ".atr" below must not appear in the result, while b.ATR shows that
    // the case of the extension does not matter.
    writeBytes(root / "notes.atrx", Bytes{1});
    writeBytes(root / ".atr", Bytes{1});
    writeImage(root / "sub" / "n.atr", noDosImage());
    writeImage(root / "sub" / "deep" / "d.atr", dos2Image(0x83));
    const Bytes before = readBytes(root / "b.ATR");

    const RunResult result = runVorka({"disks", "-w=.", "-n"}, dir.path());
    // The file that is no ATR image gets its error in its own line of the listing. Standard error
    // stays empty, the exit code is 0 and the subdirectories still follow, with the files of sub
    // ahead of those in sub/deep.
    EXPECT_EQ(result.out, line("a.atr", "-") +
                              line("b.ATR", "MEMLO $1C6C  Atari DOS 2.x, 3 buffers") +
                              line("bad.atr", "error: not an ATR image") +
                              line(hostText("sub/n.atr"), "MEMLO $0700  NoDOS (no DOS in memory)") +
                              line(hostText("sub/deep/d.atr"),
                                   "MEMLO $1CFC  Atari DOS 2.x, 3 buffers, on a "
                                   "130XE ($1C6C on an 800XL)"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(readBytes(root / "b.ATR"), before);
}

TEST(MemloListing, ALinkBackUpTheTreeIsListedOnce) {
#ifdef _WIN32
    // The skip returns from the test at once, so on Windows the rest is compiled but never
    // reached.
    GTEST_SKIP() << "directory links need extra rights on Windows, and Wine makes none";
#endif
    TempDir dir;
    std::filesystem::create_directories(dir / "disks" / "sub");
    writeImage(dir / "disks" / "sub" / "x.atr", dos2Image());
    // The target is resolved from the link's own directory, so up leads back to disks. Following
    // it would list the image again as sub/up/sub/x.atr, and so on without end.
    std::filesystem::create_directory_symlink("..", dir / "disks" / "sub" / "up");
    const RunResult result = runVorka({"disks", "-w=.", "-n"}, dir.path());
    EXPECT_EQ(result.out, line("sub/x.atr", "MEMLO $1C6C  Atari DOS 2.x, 3 buffers"));
    EXPECT_EQ(result.exitCode, 0);
}

}  // namespace
}  // namespace atr::test
