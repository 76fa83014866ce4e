// -check and -fix through the binary on what entries say: a name the DOS cannot use and a
// directory loop are reported and left; a SpartaDOS header longer than its maps is repaired,
// an impossible date left.
#include <nlohmann/json.hpp>

#include "fs/sparta/sparta_layout.h"
#include "image/bytes.h"
#include "support/dos2_check.h"
#include "support/image_run.h"
#include "support/pattern_bytes.h"
#include "support/sparta_builder.h"

namespace atr::test {
namespace {

using CheckEntriesRun = ImageRunTest;

// Builds a MyDOS disk with three oddities that -fix has no repair for: a subdirectory that points
// back to its parent, a name with a space inside and a name in lower case. The first two count as
// problems, the last is a note.
TEST_F(CheckEntriesRun, NamesAndLoopsAreReportedAndLeft) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addDirectory("A");
    disk.addFile("A\\GAME.COM", patternBytes(300, 1));
    disk.addDirectory("A\\BACK");
    // BACK is about to point at A's sectors, which would leave its own marked used with no owner.
    // They have to be freed while the entry still leads to them; afterwards sectorsOf would follow
    // the new pointer.
    for (const std::uint32_t s : disk.sectorsOf("A\\BACK"))
        dos2SetFree(disk.image(), Dos2Variant::MyDos, s, true);
    dos2RecountFree(disk.image(), Dos2Variant::MyDos);
    // Bytes 3-4 of an entry are the first sector, so BACK now opens the directory that holds it.
    putLe16(disk.entry("A\\BACK") + 3, disk.directorySector("A"));
    // The name field at offset 5 is eight characters and a three-character extension, padded with
    // spaces. The space between GA and ME is the fault; the output shows it as %20.
    std::copy_n("GA ME   COM", 11, disk.entry("A\\GAME.COM") + 5);
    // Comes last because the calls above find their entries through the path "A". The rest of the
    // name field is already spaces.
    std::copy_n("Game", 4, disk.entry("A") + 5);
    save(disk);
    const Bytes before = imageBytes();

    const RunResult checked = run({"a.atr", "-check"});
    EXPECT_EQ(checked.out,
              "Game\\BACK leads back to directory Game, which holds it\n"
              "Game\\GA%20ME.COM has a name DOS cannot use: a space inside\n"
              "note: Game has a name MyDOS may not accept: \"a\"\n"
              "2 problems found, 1 note\n");
    EXPECT_EQ(checked.exitCode, 1);

    const RunResult fixed = run({"a.atr", "-fix"});
    EXPECT_EQ(fixed.out,
              "left: Game\\BACK leads back to directory Game, which holds it\n"
              "left: Game\\GA%20ME.COM has a name DOS cannot use: a space inside\n"
              "note: Game has a name MyDOS may not accept: \"a\"\n"
              "0 repairs, 2 problems left, 1 note\n");
    EXPECT_EQ(fixed.exitCode, 1);
    EXPECT_EQ(imageBytes(), before);
}

TEST_F(CheckEntriesRun, SpartaDatesAndDirectoryLengthsInJson) {
    SpartaBuilder disk(128, 720);
    disk.addDirectory("SUB", {1994, 3, 7, 9, 5, 0});
    disk.addFile("SUB\\A.COM", patternBytes(300, 1), {1994, 3, 7, 9, 5, 0});
    disk.patchEntry("SUB\\A.COM", sparta::entryMonth, {13});
    // Directory entries are 23 bytes, and SUB holds its header and one file, so the right length
    // is 46. The false 4071 is 177 * 23, still a whole number of entries, so it is wrong in being
    // longer than the directory's map covers.
    putLe24(disk.sector(disk.dataSectors("SUB")[0]).data() + sparta::entrySize24, 4071);
    writeBytes(dir / "s.atr", disk.atrBytes());

    const RunResult checked = run({"s.atr", "-json", "-check"});
    EXPECT_EQ(checked.exitCode, 1);
    const nlohmann::json findings = nlohmann::json::parse(checked.out)["findings"];
    ASSERT_EQ(findings.size(), 2u) << checked.out;
    EXPECT_EQ(findings[0]["kind"], "date");
    EXPECT_EQ(findings[0]["place"], "SUB\\A.COM");
    EXPECT_EQ(findings[0]["message"], "SUB\\A.COM has an impossible date: month 13");
    EXPECT_EQ(findings[1]["kind"], "size");
    EXPECT_EQ(findings[1]["place"], "SUB");
    EXPECT_EQ(findings[1]["note"], false);

    const RunResult fixed = run({"s.atr", "-fix"});
    // The length can be worked out from the disk, the right month can't. So the size is repaired,
    // the date stays, and the exit code remains 1.
    EXPECT_EQ(fixed.out,
              "fixed: the header of directory SUB set to 46 bytes (was 4071)\n"
              "left: SUB\\A.COM has an impossible date: month 13\n"
              "1 repair, 1 problem left\n");
    EXPECT_EQ(fixed.exitCode, 1);
    const RunResult again = run({"s.atr", "-check"});
    EXPECT_EQ(again.out, "SUB\\A.COM has an impossible date: month 13\n1 problem found\n");
}

}  // namespace
}  // namespace atr::test
