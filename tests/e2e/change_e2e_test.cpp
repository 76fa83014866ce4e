// -d, -u, -m and -k on DOS 2 family images: progress lines, errors and the saved result.
#include "support/image_run.h"

namespace atr::test {
namespace {

class ChangeRun : public ImageRunTest {};

// A directory goes with everything under it and is reported in one line.
TEST_F(ChangeRun, DeleteFilesAndWholeTrees) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addFile("A.BAK", Bytes(10, 1));
    disk.addFile("KEEP.COM", Bytes(10, 2));
    disk.addDirectory("GAMES");
    disk.addFile("GAMES\\X", Bytes(200, 3));
    disk.addDirectory("GAMES\\SUB");
    disk.addFile("GAMES\\SUB\\Y", Bytes(20, 4));
    disk.addFile("GAMES\\B.BAK", Bytes(1, 5));
    disk.addFile("L.BAK", Bytes(1, 5));
    disk.entry("L.BAK")[0] |= 0x20;  // locked
    save(disk);
    // The names are independent: the locked L.BAK and the missing NONE cost an error each, and the
    // run goes on. By the time -p=GAMES applies, GAMES is deleted, so B.BAK is not found there.
    const RunResult result =
        run({"a.atr", "-d", "*.BAK", "games", "NONE", "-p=GAMES", "-d", "B.BAK"});
    EXPECT_EQ(result.out, "delete A.BAK\ndelete GAMES\\\n");
    EXPECT_EQ(result.err,
              "Error: L.BAK: file is locked: L.BAK\n"
              "Error: file not found: NONE\n"
              "Error: file not found: B.BAK\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(livePaths(), (std::vector<std::string>{"KEEP.COM", "L.BAK"}));
    EXPECT_TRUE(problems().empty());
}

// The same name exists in the root and in GAMES; the -p in front decides which one goes, and the
// root's X stays.
TEST_F(ChangeRun, DeleteInTheCurrentDirectory) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addDirectory("GAMES");
    disk.addFile("GAMES\\X", Bytes(10, 1));
    disk.addFile("X", Bytes(10, 2));
    save(disk);
    EXPECT_EQ(run({"a.atr", "-p=GAMES", "-d", "X"}).out, "delete GAMES\\X\n");
    EXPECT_EQ(livePaths(), (std::vector<std::string>{"GAMES\\", "X"}));
}

TEST_F(ChangeRun, UndeleteWhatCanStillBeFollowed) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addDirectory("SUB");
    disk.addFile("GONE.COM", Bytes(10, 2));
    disk.addFile("OLD.COM", Bytes(300, 1));
    // Read while the entry is still live, because the sectors are needed after the deletion to
    // place another file on them.
    const std::vector<std::uint32_t> goneSectors = disk.sectorsOf("GONE.COM");
    disk.deleteEntry("GONE.COM");
    disk.deleteEntry("OLD.COM");
    // Puts a live file on the sectors GONE.COM used, so bringing GONE.COM back would make two
    // files share data.
    disk.addFile("SUB\\NEW.COM", Bytes(10, 3), {0, goneSectors});
    save(disk);
    // The pattern matches both deleted files. The failure of GONE.COM does not keep OLD.COM from
    // coming back, and NEW.COM fails because it is not a deleted file.
    const RunResult result = run({"a.atr", "-u", "*.*", "NEW.COM"});
    EXPECT_EQ(result.out, "undelete OLD.COM\n");
    EXPECT_EQ(result.err,
              "Error: GONE.COM: cannot undelete, sectors were reused\n"
              "Error: deleted file not found: NEW.COM\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(fileBytes("OLD.COM"), Bytes(300, 1));
    EXPECT_TRUE(problems().empty());
}

TEST_F(ChangeRun, RenamePairs) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addDirectory("GAMES");
    disk.addFile("GAMES\\A.COM", Bytes{1});
    disk.addFile("GAMES\\B.COM", Bytes{2});
    disk.addFile("X.COM", Bytes{3});
    save(disk);
    // Names are taken two at a time, old then new. A directory in the new name does not move the
    // file: X.COM becomes Y.COM in the root. After -p the pairs are looked up in GAMES, where
    // *.COM fits both A.COM and B.COM and is refused, and b.com is already taken. The last pair
    // still works after three failures.
    const RunResult result = run({"a.atr", "-m", "X.COM", "GAMES\\y.com", "-p=GAMES", "-m", "*.COM",
                                  "Z.COM", "a.com", "b.com", "NONE", "C", "a.com", "c.com"});
    EXPECT_EQ(result.out, "rename X.COM -> Y.COM\nrename GAMES\\A.COM -> C.COM\n");
    EXPECT_EQ(result.err,
              "Error: ambiguous name: *.COM\n"
              "Error: a file with this name exists: B.COM\n"
              "Error: file not found: NONE\n");
    // A renamed file keeps its place in the directory: C.COM stands where A.COM was, ahead of
    // B.COM.
    EXPECT_EQ(livePaths(),
              (std::vector<std::string>{"GAMES\\", "GAMES\\C.COM", "GAMES\\B.COM", "Y.COM"}));
}

TEST_F(ChangeRun, MakeDirectoriesLevelByLevel) {
    save(Dos2Builder(Dos2Variant::MyDos));
    // The first path makes both missing levels but prints one line. The second names the same
    // directory with a slash and other case; an existing directory is no error and prints the same
    // line again. NEW.DIR loses its extension.
    const RunResult result =
        run({"a.atr", "-k", "games\\shoot", "GAMES/SHOOT", "NEW.DIR", "-p=GAMES", "-k", "SUB"});
    EXPECT_EQ(result.out,
              "mkdir GAMES\\SHOOT\n"
              "mkdir GAMES\\SHOOT\n"
              "mkdir NEW\n"
              "mkdir GAMES\\SUB\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(livePaths(),
              (std::vector<std::string>{"GAMES\\", "GAMES\\SHOOT\\", "GAMES\\SUB\\", "NEW\\"}));
    EXPECT_TRUE(problems().empty());
}

TEST_F(ChangeRun, MakeDirectoryOnDos25EndsTheRun) {
    Dos2Builder disk(Dos2Variant::Dos25);
    disk.addFile("X", Bytes{1});
    save(disk);
    const Bytes before = imageBytes();
    // Unlike a host directory given to -a, which is skipped, -k on a DOS without subdirectories
    // ends the run. The deletion of X was already reported, but it is discarded, and -l is not
    // reached.
    const RunResult result = run({"a.atr", "-d", "X", "-k", "GAMES", "-l"});
    EXPECT_EQ(result.out, "delete X\n");
    EXPECT_EQ(result.err, "Error: this DOS has no subdirectories\nChanges were not saved.\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(imageBytes(), before);
}

}  // namespace
}  // namespace atr::test
