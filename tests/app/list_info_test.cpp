// -l, -L and -i on an in-memory engine: the exact line formats, the notes and the totals.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "support/fake_command_line.h"

namespace atr::test {
namespace {

class ListInfo : public FakeImageTest {
protected:
    // Builds the expected text up to the first row. It reads volumeNote at the time of the call,
    // so a test that names a volume has to set the note before it calls this.
    std::string heading() const {
        return "Image: test.atr\nDOS  : Fake DOS, 720 sectors x 128 bytes (SD)" + volumeNote +
               "\n\nAttr      Size   Sec  Date              Name\n";
    }
    // Has to agree with fake->volume; empty when the disk has no volume name, as the heading then
    // ends after the geometry.
    std::string volumeNote;
};

TEST_F(ListInfo, EmptyDiskListsHeadingAndZeroTotals) {
    const HandlerOutput result = capture([&] { listImage(commandLine, false); });
    EXPECT_EQ(result.out,
              heading() + "\n0 file(s), 0 dir(s), 0 bytes; free 800 sectors (100000 bytes)\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(ListInfo, EntriesShowAttributesDatesAndNotes) {
    fake->autorunExtension = "AR";
    fake->volume = "MYDISK";
    volumeNote = ", volume MYDISK";
    fake->addFile("DOS.SYS", Bytes(5000)).node("DOS.SYS").locked = true;
    fake->addDirectory("GAMES", fileTime{1994, 3, 7, 9, 5, 33});
    fake->addFile("GAMES\\GAME.AR3", Bytes(300), fileTime{2001, 12, 31, 23, 59, 0});
    fake->addFile("GAMES\\OLD.BAK", Bytes(10)).node("GAMES\\OLD.BAK").deleted = true;
    fake->addFile("BAD.COM", Bytes(1)).node("BAD.COM").damaged = true;

    // Sizes become sectors of 125 bytes, rounded up: 5000 gives 40 and 300 gives 3. Dates lose
    // their seconds, and an entry without a date keeps the column blank so that the names stay
    // aligned.
    const std::string rows =
        "-L--      5000    40                    DOS.SYS\n"
        "D---     <DIR>     0  1994-03-07 09:05  GAMES\\\n"
        "----       300     3  2001-12-31 23:59  GAMES\\GAME.AR3  [autorun 3]\n";
    const std::string deletedRow =
        "X---        10     1                    GAMES\\OLD.BAK  [deleted]\n";
    const std::string lastRow = "----         1     1                    BAD.COM  [damaged]\n";
    // Deleted entries are listed with -L only and never counted.
    const std::string totals =
        "\n3 file(s), 1 dir(s), 5301 bytes; free 757 sectors (94625 bytes)\n";

    // The bytes are 5000 + 300 + 1 = 5301, so the damaged file is counted. Free sectors are 800 -
    // 40 - 3 = 757: neither the damaged nor the deleted file lowers them.
    EXPECT_EQ(capture([&] { listImage(commandLine, false); }).out,
              heading() + rows + lastRow + totals);
    EXPECT_EQ(capture([&] { listImage(commandLine, true); }).out,
              heading() + rows + deletedRow + lastRow + totals);
}

TEST_F(ListInfo, ListingFailureEndsTheRunBeforeAnyOutput) {
    struct Unreadable : FakeFs {
        using FakeFs::FakeFs;
        std::vector<DirEntry> listDirectory(bool) const override {
            throw AtrError("damaged directory");
        }
    };
    // Takes the place of the file system the fixture made, so the handler meets the failure when
    // it asks for the entries.
    commandLine.fileSystem = std::make_unique<Unreadable>(commandLine.image);
    const HandlerOutput result = capture([&] { listImage(commandLine, false); });
    EXPECT_EQ(result.thrown, "damaged directory");
    // The entries have to be read before the heading is printed; the other order would leave a
    // heading with no list under it.
    EXPECT_EQ(result.out, "");
}

TEST_F(ListInfo, InformationPrintsOptionalLinesOnlyWhenThereIsSomethingToSay) {
    const std::string plain =
        "Image  : test.atr\n"
        "Format : 720 sectors x 128 bytes (SD), 92176 bytes\n"
        "DOS    : Fake DOS\n"
        "Free   : 800 sectors (100000 bytes)\n";
    // With no volume, extension or read-only flag set, the two optional lines and the note behind
    // the DOS name are absent.
    EXPECT_EQ(capture([&] { showDiskInformation(commandLine); }).out, plain);

    fake->volume = "GAMES";
    fake->autorunExtension = "WR";
    fake->readOnly = true;
    const std::string full =
        "Image  : test.atr\n"
        "Format : 720 sectors x 128 bytes (SD), 92176 bytes\n"
        "DOS    : Fake DOS (read-only)\n"
        "Volume : GAMES\n"
        "Autorun: *.WR0 - *.WR9\n"
        "Free   : 800 sectors (100000 bytes)\n";
    EXPECT_EQ(capture([&] { showDiskInformation(commandLine); }).out, full);
}

TEST_F(ListInfo, TapeSizeIsTheCasFileLength) {
    // The expected size is tapeLength itself, not sectors x sector size plus a header as for a
    // disk.
    commandLine.image.sourceKind = ImageKind::Cas;
    commandLine.image.tapeLength = 1234;
    const std::string out = capture([&] { showDiskInformation(commandLine); }).out;
    EXPECT_NE(out.find(", 1234 bytes\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace atr::test
