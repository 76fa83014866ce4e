// Disks that other tools made, as a run sees them: an ATR header declaring more than the file
// holds, and a MyDOS directory on a DOS 2 volume deleted with everything in it.
#include "support/image_run.h"

namespace atr::test {
namespace {

class PeerDiskRun : public ImageRunTest {};

// A stray high byte in the header's size declares 23 MB: the run reads the 720 sectors the file
// holds, warns once, and saves no more than those.
TEST_F(PeerDiskRun, HeaderDeclaringMoreThanTheFileHoldsNeverGrowsTheImage) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("A.COM", Bytes(10, 1));
    Bytes file = disk.atrBytes();
    file[6] = 0x16;  // size in paragraphs, bits 16-23
    writeBytes(dir / "a.atr", file);
    writeBytes(dir / "b.com", Bytes(300, 2));

    const RunResult result = run({"a.atr", "-a", "b.com", "-i"});
    EXPECT_EQ(result.err,
              "Warning: the ATR header declares 23160832 bytes, the file holds 92160; only the "
              "sectors it holds are used\n");
    EXPECT_EQ(result.exitCode, 0);
    const Bytes saved = imageBytes();
    EXPECT_EQ(saved.size(), 16u + 720 * 128);
    EXPECT_EQ(saved[6], 0);
    EXPECT_EQ(fileBytes("B.COM"), Bytes(300, 2));
    EXPECT_TRUE(problems().empty());
    EXPECT_EQ(run({"a.atr", "-l"}).err, "");
}

TEST_F(PeerDiskRun, DirectoryOnADos2VolumeIsDeletedWithItsTree) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("KEEP.COM", Bytes(10, 1));
    disk.addDirectory("EXAMPLE1");
    disk.addFile("EXAMPLE1\\MSX.OBX", Bytes(3000, 2));
    save(disk);
    const Bytes fresh = Dos2Builder(Dos2Variant::Dos2).atrBytes();
    const std::uint32_t emptyDiskFree = le16(&fresh[16 + 359 * 128 + 3]);

    const RunResult result = run({"a.atr", "-d", "EXAMPLE1"});
    EXPECT_EQ(result.out, "delete EXAMPLE1\\\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(livePaths(), std::vector<std::string>{"KEEP.COM"});
    EXPECT_EQ(le16(&imageBytes()[16 + 359 * 128 + 3]), emptyDiskFree - 1);  // KEEP.COM
    EXPECT_TRUE(problems().empty());
}

}  // namespace
}  // namespace atr::test
