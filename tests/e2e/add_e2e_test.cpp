// -a on DOS 2 family images: files, host wildcards, host trees, and a full disk that leaves the
// image file as it was.
#include "support/host_text.h"
#include "support/image_run.h"

namespace atr::test {
namespace {

class AddRun : public ImageRunTest {
protected:
    // Creates the parent directories first, because writing a file does not make them. For a plain
    // name the parent is the test directory itself, which create_directories accepts as it is.
    void hostFile(const std::string& relative, const Bytes& bytes) {
        std::filesystem::create_directories((dir / relative).parent_path());
        writeBytes(dir / relative, bytes);
    }
};

// The extension of f3.longer is cut to three characters, and an empty host file still becomes an
// entry.
TEST_F(AddRun, FilesAreAddedAndSavedOnce) {
    save(Dos2Builder(Dos2Variant::Dos2));
    hostFile("f1.h", Bytes(300, 1));
    hostFile("F2.H", Bytes{});
    hostFile("sub/f3.longer", Bytes(1, 3));
    const RunResult result = run({"a.atr", "-a", "f1.h", "F2.H", "sub/f3.longer"});
    EXPECT_EQ(result.out,
              "add f1.h -> F1.H (300 bytes)\n"
              "add F2.H -> F2.H (0 bytes)\n"
              "add sub/f3.longer -> F3.LON (1 bytes)\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(livePaths(), (std::vector<std::string>{"F1.H", "F2.H", "F3.LON"}));
    EXPECT_EQ(fileBytes("F1.H"), Bytes(300, 1));
    EXPECT_TRUE(problems().empty());
}

TEST_F(AddRun, WildcardsAndTheCurrentDirectory) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addDirectory("GAMES");
    save(disk);
    hostFile("src/b.com", Bytes{2});
    hostFile("src/a.com", Bytes{1});
    hostFile("src/c.txt", Bytes{3});
    // Makes a directory whose name matches *.com; the expected output shows that the wildcard
    // passes over it.
    hostFile("src/dir.com/x", Bytes{4});
    // The -p before -a sends the files into GAMES. They are added in name order, a.com before
    // b.com, although b.com was created first. The pattern without a match costs an error and exit
    // code 1, but the files found before it are still saved.
    const RunResult result = run({"a.atr", "-p=GAMES", "-a", "src/*.com", "src/*.none"});
    EXPECT_EQ(result.out, hostText("add src/a.com -> GAMES\\A.COM (1 bytes)\n"
                                   "add src/b.com -> GAMES\\B.COM (1 bytes)\n"));
    EXPECT_EQ(result.err, "Error: file not found: src/*.none\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(livePaths(), (std::vector<std::string>{"GAMES\\", "GAMES\\A.COM", "GAMES\\B.COM"}));
}

TEST_F(AddRun, HostTreeOnMyDos) {
    save(Dos2Builder(Dos2Variant::MyDos));
    hostFile("tools/x.com", Bytes(130, 1));
    // The dot puts an extension on a directory name; the disk gets MY, without it.
    hostFile("tools/my.games/y.bin", Bytes{2});
    const RunResult result = run({"a.atr", "-a", "tools"});
    // A directory is made before anything goes into it, and its contents are finished before the
    // next sibling: my.games and its file come ahead of x.com.
    EXPECT_EQ(result.out,
              "mkdir TOOLS\n"
              "mkdir TOOLS\\MY\n" +
                  hostText("add tools/my.games/y.bin -> TOOLS\\MY\\Y.BIN (1 bytes)\n"
                           "add tools/x.com -> TOOLS\\X.COM (130 bytes)\n"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(livePaths(), (std::vector<std::string>{"TOOLS\\", "TOOLS\\MY\\", "TOOLS\\MY\\Y.BIN",
                                                     "TOOLS\\X.COM"}));
    EXPECT_TRUE(problems().empty());
}

TEST_F(AddRun, HostDirectoryOnDos25IsSkipped) {
    save(Dos2Builder(Dos2Variant::Dos25));
    const Bytes before = imageBytes();
    hostFile("tools/x.com", Bytes{1});
    const RunResult result = run({"a.atr", "-a", "tools"});
    EXPECT_EQ(result.out, "");
    // Skipping a directory is an error for that argument alone and does not end the run. Nothing
    // had changed, so there is no line about unsaved changes.
    EXPECT_EQ(result.err,
              "Error: directory skipped (Atari DOS 2.5 (enhanced density) has no subdirectories): "
              "tools\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(imageBytes(), before);
}

TEST_F(AddRun, FullDiskEndsTheRunAndSavesNothing) {
    save(Dos2Builder(Dos2Variant::Dos2));
    const Bytes before = imageBytes();
    hostFile("a.com", Bytes(1000, 1));
    hostFile("big.com", Bytes(100000, 2));
    hostFile("c.com", Bytes{3});
    // a.com fits and is reported as added, then big.com fails and ends the run. Neither c.com nor
    // the listing is reached, and the add of a.com exists in memory alone, so it is lost with the
    // rest.
    const RunResult result = run({"a.atr", "-a", "a.com", "big.com", "c.com", "-l"});
    EXPECT_EQ(result.out, "add a.com -> A.COM (1000 bytes)\n");
    // The failure is reported twice, first with the file it happened on and then as the reason the
    // run ended.
    EXPECT_EQ(result.err,
              "Error: big.com: disk full\n"
              "Error: disk full\n"
              "Changes were not saved.\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(imageBytes(), before);
}

TEST_F(AddRun, ReplacingAndRefusedFiles) {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("X.COM", Bytes(500, 9));
    disk.addFile("L.COM", Bytes{9});
    // Sets the lock bit in the first byte of the directory entry, before save writes the image
    // that the run will open.
    disk.entry("L.COM")[0] |= 0x20;  // locked
    save(disk);
    hostFile("x.com", Bytes{1});
    hostFile("l.com", Bytes{2});
    // The refused file comes first on purpose: x.com must still be added after it. Host names
    // match disk names without regard to case, so x.com replaces the 500 bytes of X.COM with one.
    const RunResult result = run({"a.atr", "-a", "l.com", "x.com"});
    EXPECT_EQ(result.out, "add x.com -> X.COM (1 bytes)\n");
    EXPECT_EQ(result.err, "Error: l.com: file is locked: L.COM\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(fileBytes("X.COM"), Bytes{1});
    EXPECT_EQ(fileBytes("L.COM"), Bytes{9});
    EXPECT_TRUE(problems().empty());
}

TEST_F(AddRun, MissingImageIsMadeFromTheDefaultTemplate) {
    hostFile("game.xex", Bytes{1, 2, 3});
    // The image name has no extension and there is no -c, so the run makes new.atr from the
    // default template before it adds the file.
    const RunResult result = run({"new", "-a", "game.xex"});
    // rfind with start position 0 can match at the beginning alone, so this is a prefix test.
    EXPECT_EQ(result.out.rfind("Created new.atr from template mydos455\n", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("add game.xex -> GAME.XEX (3 bytes)\n"), std::string::npos);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fileBytes("GAME.XEX", "new.atr"), (Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace atr::test
