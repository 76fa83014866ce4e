// -a: host files, wildcards and trees into the image; the read limit and the errors that end
// the run.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "platform/host_files.h"
#include "support/fake_command_line.h"
#include "support/host_text.h"

namespace atr::test {
namespace {

// Runs addFiles on an in-memory image with real host files made below dir, then compares the
// printed lines, the stored nodes and the state of commandLine. The helpers make a host file, run
// the command under capture and spell a host path as the output prints it; the expected texts are
// joined from these pieces. The fake image and commandLine live for one test, so a second add in
// it meets the entries, the error count and the settings the first one left. Limits such as the
// capacity, a lock or the read-only flag are set on the fake before the call they are to stop.
class Add : public FakeImageTest {
protected:
    HandlerOutput add(const std::string& argument) {
        return capture([&] { addFiles(commandLine, argument); });
    }
    std::string host(const std::string& relative) const { return printedPath(dir / relative); }
    // Missing parent directories are made first, so a test can name a deep path such as
    // "tools/my.games/y.bin" at once; without bytes the file is empty.
    void hostFile(const std::string& relative, Bytes bytes = {}) {
        std::filesystem::create_directories((dir / relative).parent_path());
        writeBytes(dir / relative, bytes);
    }
};

TEST_F(Add, FilesGetAtariNamesAndTheirHostDates) {
    hostFile("f1.h", Bytes{1, 2});
    hostFile("my game.2.xex", Bytes{3});
    hostFile("empty");
    // Each field has a different value, so two fields swapped on the way from the host date to the
    // entry would show.
    const fileTime date{2003, 4, 5, 6, 7, 8};
    ASSERT_TRUE(host::setLastWriteTime(dir / "f1.h", date));
    std::string out;
    // One run per name; the lines are joined so that a single comparison covers them in this
    // order.
    for (const char* name : {"f1.h", "my game.2.xex", "empty"})
        out += add(host(name)).out;
    // The space and the inner dot are dropped and only the last dot starts the extension: "my
    // game.2.xex" gives MYGAME2 and XEX.
    EXPECT_EQ(out, "add " + host("f1.h") + " -> F1.H (2 bytes)\n" + "add " + host("my game.2.xex") +
                       " -> MYGAME2.XEX (1 bytes)\n" + "add " + host("empty") +
                       " -> EMPTY (0 bytes)\n");
    EXPECT_EQ(fake->node("F1.H").data, (Bytes{1, 2}));
    EXPECT_EQ(fake->node("F1.H").time, date);
    EXPECT_TRUE(commandLine.modified);
    EXPECT_EQ(commandLine.errorCount, 0);
}

// Only the letter case follows the setting; the space and the inner dot are dropped as before.
TEST_F(Add, KeepCaseKeepsTheHostLetters) {
    hostFile("my game.2.xex", Bytes{3});
    commandLine.settings.keepCase = true;
    EXPECT_EQ(add(host("my game.2.xex")).out,
              "add " + host("my game.2.xex") + " -> mygame2.xex (1 bytes)\n");
}

// b.com is made before a.com, yet a.com is expected first: the output must not depend on the order
// of creation. The directory dir.com matches the pattern too and is passed over without an error.
TEST_F(Add, WildcardsAddFilesAndPassOverDirectories) {
    hostFile("src/b.com", Bytes{2});
    hostFile("src/a.com", Bytes{1});
    hostFile("src/c.txt", Bytes{3});
    hostFile("src/dir.com/inside", Bytes{4});
    commandLine.currentDirectory = "GAMES";
    fake->addDirectory("GAMES");
    const HandlerOutput result = add(host("src/*.com"));
    EXPECT_EQ(result.out, "add " + host("src/a.com") + " -> GAMES\\A.COM (1 bytes)\n" + "add " +
                              host("src/b.com") + " -> GAMES\\B.COM (1 bytes)\n");
    EXPECT_EQ(result.err, "");
    // GAMES and its two files; neither c.txt nor anything of dir.com came in.
    EXPECT_EQ(fake->listDirectory(false).size(), 3u);
}

// A plain name and a pattern without matches give the same message, and each raises the error
// count by one without marking the image as modified.
TEST_F(Add, NamesThatFindNothingAreReported) {
    const HandlerOutput plain = add(host("none.com"));
    EXPECT_EQ(plain.err, "Error: file not found: " + host("none.com") + "\n");
    const HandlerOutput pattern = add(host("*.none"));
    EXPECT_EQ(pattern.err, "Error: file not found: " + host("*.none") + "\n");
    EXPECT_EQ(commandLine.errorCount, 2);
    EXPECT_FALSE(commandLine.modified);
}

// Each directory is made before what goes into it, and "my.games" loses its extension to become
// MY.
TEST_F(Add, HostTreeBecomesDirectoriesWithoutExtensions) {
    hostFile("tools/x.com", Bytes{1});
    hostFile("tools/my.games/y.bin", Bytes{2});
    const HandlerOutput result = add(host("tools") + "/");  // as a shell completes it
    // The typed "/" stays; the levels below are joined with the host's separator.
    EXPECT_EQ(result.out,
              "mkdir TOOLS\n"
              "mkdir TOOLS\\MY\n"
              "add " +
                  host("tools") + "/" + hostText("my.games/y.bin") +
                  " -> TOOLS\\MY\\Y.BIN (1 bytes)\n" + "add " + host("tools") + "/x.com" +
                  " -> TOOLS\\X.COM (1 bytes)\n");
    EXPECT_EQ(fake->node("TOOLS\\MY\\Y.BIN").data, Bytes{2});
    // Adding the tree again reuses the directories and replaces the files.
    EXPECT_EQ(add(host("tools")).err, "");
    // TOOLS, TOOLS\MY and one file in each: a second set of entries would make the count larger.
    EXPECT_EQ(fake->listDirectory(false).size(), 4u);
}

// The directory is reported once, under its own name, and nothing below it is tried; x.com does
// not end up in the root instead.
TEST_F(Add, DirectoryOnADosWithoutSubdirectoriesIsSkipped) {
    hostFile("tools/x.com", Bytes{1});
    fake->subdirectories = false;
    const HandlerOutput result = add(host("tools"));
    EXPECT_EQ(result.err,
              "Error: directory skipped (Fake DOS has no subdirectories): " + host("tools") + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(fake->nodes.empty());
}

TEST_F(Add, HostFilesOf16MiBOrMoreAreRefused) {
    // 32 MiB, more than either file needs, so the refusal comes from the read limit and not from a
    // full disk.
    fake->capacity = 0x2000000;
    hostFile("big");
    hostFile("fits");
    // Growing the empty file gives it its size without a buffer of that length here. 0x1000000 is
    // 16777216 bytes, the first size refused; 0xFFFFFF, one less, is the last one accepted.
    std::filesystem::resize_file(dir / "big", 0x1000000);
    std::filesystem::resize_file(dir / "fits", 0xFFFFFF);
    EXPECT_EQ(add(host("big")).err, "Error: cannot read " + host("big") + "\n");
    EXPECT_EQ(add(host("fits")).out, "add " + host("fits") + " -> FITS (16777215 bytes)\n");
}

// A locked target is reported and the run could go on, while a full disk is reported and then
// thrown as well.
TEST_F(Add, EngineRefusalsGoOnButDiskFullEndsTheRun) {
    hostFile("a.com", Bytes(60));
    hostFile("b.com", Bytes(60));
    hostFile("c.com", Bytes(1));
    fake->addFile("C.COM", Bytes{}).node("C.COM").locked = true;
    fake->capacity = 100;
    const HandlerOutput locked = add(host("c.com"));
    EXPECT_EQ(locked.err, "Error: " + host("c.com") + ": file is locked\n");
    EXPECT_EQ(locked.thrown, "");

    // a.com takes 60 of the 100 bytes and b.com would bring the total to 120. The run ends there:
    // c.com, still locked, would otherwise add a second lock message to err.
    const HandlerOutput full = add(host("*.com"));
    EXPECT_EQ(full.out, "add " + host("a.com") + " -> A.COM (60 bytes)\n");
    EXPECT_EQ(full.err, "Error: " + host("b.com") + ": disk full\n");
    EXPECT_EQ(full.thrown, "disk full");
    EXPECT_EQ(commandLine.errorCount, 2);
}

// GAMES is never added to the fake, so the current directory does not exist in the image; the
// error belongs to the file and does not end the run.
TEST_F(Add, MissingImageDirectoryIsReportedForTheFile) {
    hostFile("x.com", Bytes{1});
    commandLine.currentDirectory = "GAMES";
    const HandlerOutput result = add(host("x.com"));
    EXPECT_EQ(result.err, "Error: " + host("x.com") + ": directory not found: GAMES\n");
    EXPECT_EQ(result.thrown, "");
}

// Unlike a refusal for one file, a failed mkdir is thrown and not printed, so err stays empty and
// the text arrives in thrown.
TEST_F(Add, MakingADirectoryFailsTheWholeRun) {
    hostFile("tools/x.com", Bytes{1});
    fake->readOnly = true;
    const HandlerOutput result = add(host("tools"));
    EXPECT_EQ(result.thrown, "Fake DOS disks are read-only");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(commandLine.modified);
}

}  // namespace
}  // namespace atr::test
