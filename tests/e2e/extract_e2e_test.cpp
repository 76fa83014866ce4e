// -e / -E on DOS 2 family images: host files below -o, -p, escaped names, crafted dot names
// and letter-case collisions.
#include <algorithm>
#include <cstring>

#include "support/host_text.h"
#include "support/image_run.h"

namespace atr::test {
namespace {

// Builds small DOS 2 family disks in memory, saves each as an image in a temporary directory and
// runs the program on it with -e or -E. The tests compare the printed lines exactly, then read the
// written files back, so that the reported name and the real one have to agree. Text given to -o
// is expected back as typed.
class ExtractRun : public ImageRunTest {};

// Overwrites the 8 + 3 name bytes of a directory entry, as a crafted disk would hold them.
void setRawName(Dos2Builder& disk, const std::string& path, const char (&name11)[12]) {
    // The name starts at byte 5, after the flag, sector count and start sector, and fills the
    // 16-byte entry to its end. The array type takes only a literal of exactly 11 characters,
    // whose closing zero is not copied.
    std::memcpy(disk.entry(path) + 5, name11, 11);
}

TEST_F(ExtractRun, TreesGoBelowTheOutputDirectoryAndPSelectsTheBase) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addFile("DOS.SYS", Bytes(300, 1));
    disk.addDirectory("GAMES");
    disk.addFile("GAMES\\A.XEX", Bytes(10, 2));
    disk.addDirectory("GAMES\\SUB");
    disk.addFile("GAMES\\SUB\\C.XEX", Bytes(0));
    save(disk);

    const RunResult all = run({"a.atr", "-o=OUT/NEW", "-e", "*.*"});
    EXPECT_EQ(all.out, "extract DOS.SYS -> OUT/NEW" + hostText("/DOS.SYS") + " (300 bytes)\n" +
                           "extract GAMES\\A.XEX -> OUT/NEW" + hostText("/GAMES/A.XEX") +
                           " (10 bytes)\n" + "extract GAMES\\SUB\\C.XEX -> OUT/NEW" +
                           hostText("/GAMES/SUB/C.XEX") + " (0 bytes)\n");
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_EQ(readBytes(dir / "OUT/NEW/GAMES/A.XEX"), Bytes(10, 2));
    EXPECT_EQ(std::filesystem::file_size(dir / "OUT/NEW/GAMES/SUB/C.XEX"), 0u);

    // With -p the masks start in GAMES and that part is dropped from the host path. SUB does not
    // match *.XEX, so its C.XEX is left out, while NONE matches nothing and turns the exit code to
    // 1 without undoing A.XEX.
    const RunResult games = run({"a.atr", "-p=GAMES", "-o=FLAT", "-e", "*.XEX", "NONE"});
    EXPECT_EQ(games.out, "extract GAMES\\A.XEX -> " + hostText("FLAT/A.XEX") + " (10 bytes)\n");
    EXPECT_EQ(games.err, "Error: file not found: NONE\n");
    EXPECT_EQ(games.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "FLAT/GAMES"));
    EXPECT_FALSE(std::filesystem::exists(dir / "FLAT/SUB"));
}

TEST_F(ExtractRun, AtariNamesBecomeHostSafeNames) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("A%20B", Bytes{1});
    disk.addFile("X%2A.C%20M", Bytes{2});
    disk.addFile("CON", Bytes{3});
    disk.addFile("G%9B", Bytes{4});
    save(disk);
    // "CON" selects a file that "*" has already written in this run, so its host name is taken and
    // the second copy gets _2. %43 is the code of "C": escaping one letter stops the name being a
    // device.
    const RunResult result = run({"a.atr", "-e", "*", "CON"});
    EXPECT_EQ(result.out,
              "extract A%20B -> A%20B (1 bytes)\n"
              "extract X%2A.C%20M -> X%2A.C%20M (1 bytes)\n"
              "extract %43ON -> %43ON (1 bytes)\n"
              "extract G%9B -> G%9B (1 bytes)\n"
              "extract %43ON -> %43ON_2 (1 bytes)\n");
    EXPECT_EQ(result.err, "Warning: %43ON differs only in letter case, saved as %43ON_2\n");
    EXPECT_EQ(readBytes(dir / "X%2A.C%20M"), Bytes{2});
    EXPECT_EQ(readBytes(dir / "%43ON_2"), Bytes{3});
}

TEST_F(ExtractRun, ADirectoryNamedDotDotStaysInsideTheOutputDirectory) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addDirectory("DOTS");
    disk.addFile("DOTS\\EVIL", Bytes{6});
    // Renaming comes last, because addFile and entry still find the directory as DOTS.
    setRawName(disk, "DOTS", "..         ");
    save(disk);
    // OUT exists beforehand, so a ".." followed from OUT/IN would have a place to put EVIL.
    std::filesystem::create_directory(dir / "OUT");
    const RunResult result = run({"a.atr", "-o=OUT/IN", "-e", "*"});
    EXPECT_EQ(result.out, "extract ..\\EVIL -> OUT/IN" + hostText("/%2E%2E/EVIL") + " (1 bytes)\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(readBytes(dir / "OUT/IN/%2E%2E/EVIL"), Bytes{6});
    EXPECT_FALSE(std::filesystem::exists(dir / "OUT/EVIL"));
}

TEST_F(ExtractRun, NamesDifferingInLetterCaseAreKeptApart) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("Game.com", Bytes{1});
    disk.addFile("GAME.COM", Bytes{2});
    disk.addFile("game.COM", Bytes{3});
    save(disk);
    // The mask ignores letter case and takes all three files; the number goes before the
    // extension. -E looks at deleted entries alone, finds none and causes the error.
    const RunResult result = run({"a.atr", "-o=OUT", "-e", "GAME.COM", "-E", "GAME.COM"});
    EXPECT_EQ(result.err,
              hostText("Warning: GAME.COM differs only in letter case, saved as OUT/GAME_2.COM\n"
                       "Warning: game.COM differs only in letter case, saved as OUT/game_3.COM\n") +
                  "Error: file not found: GAME.COM\n");
    EXPECT_EQ(readBytes(dir / "OUT/Game.com"), Bytes{1});
    EXPECT_EQ(readBytes(dir / "OUT/GAME_2.COM"), Bytes{2});
    EXPECT_EQ(readBytes(dir / "OUT/game_3.COM"), Bytes{3});
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(ExtractRun, DeletedFilesOnlyWithCapitalE) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("OLD.COM", Bytes(200, 7));
    disk.addFile("NEW.COM", Bytes{1});
    // Deleting after NEW.COM is added keeps OLD.COM's sectors from being reused, so its 200 bytes
    // can still be read.
    disk.deleteEntry("OLD.COM");
    save(disk);
    const RunResult lower = run({"a.atr", "-e", "OLD.COM"});
    EXPECT_EQ(lower.err, "Error: file not found: OLD.COM\n");
    const RunResult upper = run({"a.atr", "-E", "*.COM"});
    EXPECT_EQ(upper.out, "extract deleted OLD.COM -> OLD.COM (200 bytes)\n");
    EXPECT_EQ(readBytes(dir / "OLD.COM"), Bytes(200, 7));
    EXPECT_EQ(upper.exitCode, 0);
}

}  // namespace
}  // namespace atr::test
