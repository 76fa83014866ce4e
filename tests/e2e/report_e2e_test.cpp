// -l, -L and -i as the user sees them on small DOS 2 and MyDOS disks.
#include "support/image_run.h"

namespace atr::test {
namespace {

class Reports : public ImageRunTest {};

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

TEST_F(Reports, Dos2ListingAndInformation) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("DOS.SYS", Bytes(300, 1));
    disk.addFile("README", Bytes(125, 2));
    disk.addFile("OLD.BAK", Bytes(10, 3));
    disk.deleteEntry("OLD.BAK");
    // Sets bit 0x20 in the first byte of the directory entry, which the listing shows as L in the
    // Attr column.
    disk.entry("README")[0] |= 0x20;  // locked
    // The disk is saved only after the deletion and the lock bit, so that a.atr holds both changes
    // when the runs below read it.
    save(disk);

    // The Sec column counts data sectors of 125 bytes: 300 bytes take 3 and 125 bytes take exactly
    // 1.
    const std::string heading =
        "Image: a.atr\n"
        "DOS  : Atari DOS 2, 720 sectors x 128 bytes (SD)\n"
        "\n"
        "Attr      Size   Sec  Date              Name\n"
        "----       300     3                    DOS.SYS\n"
        "-L--       125     1                    README\n";
    const std::string deleted = "X---        10     1                    OLD.BAK  [deleted]\n";
    // The deleted file counts in neither total: 300 + 125 = 425 bytes in 2 files. The free figure
    // is sectors times 125 data bytes, 703 * 125 = 87875, not times the 128 bytes of a raw sector.
    const std::string totals = "\n2 file(s), 0 dir(s), 425 bytes; free 703 sectors (87875 bytes)\n";

    const RunResult listing = run({"a.atr", "-l"});
    EXPECT_EQ(listing.out, heading + totals);
    EXPECT_EQ(listing.err, "");
    EXPECT_EQ(listing.exitCode, 0);
    // -L differs from -l only by the deleted row, and the totals stay the same.
    EXPECT_EQ(run({"a.atr", "-L"}).out, heading + deleted + totals);

    // The extra argument after -i must change neither the report nor the exit code.
    const RunResult information = run({"a.atr", "-i", "ignored"});
    EXPECT_EQ(information.out,
              "Image  : a.atr\n"
              "Format : 720 sectors x 128 bytes (SD), 92176 bytes\n"
              "DOS    : Atari DOS 2\n"
              "Free   : 703 sectors (87875 bytes)\n");
    EXPECT_EQ(information.exitCode, 0);
}

TEST_F(Reports, MyDosDirectoriesAndAutorunNames) {
    Dos2Builder disk(Dos2Variant::MyDos);
    // The contents matter here: the text *.AR0 inside DOS.SYS is what the Autorun line and the
    // [autorun 3] mark below depend on.
    disk.addFile("DOS.SYS", text("run *.AR0 first"));
    disk.addDirectory("GAMES");
    disk.addFile("GAMES\\PAC.COM", Bytes(1000, 2));
    disk.addFile("GAME.AR3", Bytes(10, 2));
    save(disk);

    // With no option at all the program prints the listing. The directory takes 8 sectors of its
    // own but adds nothing to the byte total: 15 + 1000 + 10 = 1025.
    EXPECT_EQ(run({"a.atr"}).out,
              "Image: a.atr\n"
              "DOS  : MyDOS, 720 sectors x 128 bytes (SD)\n"
              "\n"
              "Attr      Size   Sec  Date              Name\n"
              "----        15     1                    DOS.SYS\n"
              "D---     <DIR>     8                    GAMES\\\n"
              "----      1000     8                    GAMES\\PAC.COM\n"
              "----        10     1                    GAME.AR3  [autorun 3]\n"
              "\n"
              "3 file(s), 1 dir(s), 1025 bytes; free 690 sectors (86250 bytes)\n");
    // The image is named without its extension, and the report shows that a.atr was opened.
    EXPECT_EQ(run({"a", "-i"}).out,
              "Image  : a.atr\n"
              "Format : 720 sectors x 128 bytes (SD), 92176 bytes\n"
              "DOS    : MyDOS\n"
              "Autorun: *.AR0 - *.AR9\n"
              "Free   : 690 sectors (86250 bytes)\n");
}

TEST_F(Reports, ReadOnlyDiskIsMarked) {
    Dos2Builder disk(Dos2Variant::UnknownVtoc);
    disk.addFile("A.COM", Bytes(5, 1));
    save(disk);
    const RunResult result = run({"a.atr", "-i"});
    // The newlines at both ends make this match the whole line. The read-only state appears twice,
    // within the DOS description and as a mark after it.
    EXPECT_NE(
        result.out.find("\nDOS    : DOS 2 compatible (unknown VTOC, read-only) (read-only)\n"),
        std::string::npos)
        << result.out;
}

}  // namespace
}  // namespace atr::test
