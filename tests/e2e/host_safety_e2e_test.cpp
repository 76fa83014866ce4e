// How a run meets a hostile or unusual host: links and pipes where files are expected, other
// runs on the same image, read-only and private images, files too large to be images. A failed
// run leaves the image and its directory exactly as they were.
#include <gtest/gtest.h>

#include "platform/image_lock.h"
#include "support/host_fixtures.h"
#include "support/host_text.h"
#include "support/image_run.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

namespace fs = std::filesystem;

// A run that should end at once; a blocked one is killed and shows as exit code 137.
constexpr std::chrono::seconds quickRun{30};

// Every test starts from a fresh MyDOS image and one host file, puts an obstacle in the way, runs
// the program and then looks at the messages as well as at what is left on the host. Tests that
// compare snapshots take the first one after the obstacle is in place, so that it belongs to the
// expected state. Where a pipe or a huge file could stall the program, runQuickly limits the time.
class HostSafety : public ImageRunTest {
protected:
    void SetUp() override {
        // The image holds three live paths, as the directory GAMES counts too; tests that add
        // f.txt therefore expect four.
        Dos2Builder disk(Dos2Variant::MyDos);
        disk.addFile("GAME.COM", Bytes{'n', 'e', 'w'});
        disk.addDirectory("GAMES");
        disk.addFile("GAMES\\PAC.COM", Bytes{'p', 'a', 'c'});
        save(disk);
        writeBytes(dir / "f.txt", Bytes{'h', 'i'});
    }
    RunResult runQuickly(const std::vector<std::string>& arguments) {
        return runVorka(arguments, dir.path(), quickRun);
    }
    // A sibling of the output directory "out", reached from inside it as "../outside".
    fs::path outside() const { return dir / "outside"; }
};

// --- extraction never writes outside the output directory --------------------------------------

TEST_F(HostSafety, ExtractionDoesNotWriteThroughALinkAtTheFileName) {
    if (windowsHost)
        GTEST_SKIP() << "links need extra rights on Windows, and the tests cannot make them there";
    fs::create_directories(dir / "out");
    writeBytes(dir / "victim.txt", Bytes{'o', 'l', 'd'});
    // A relative link target is resolved from the link's own directory, so this one names
    // victim.txt beside "out".
    fs::create_symlink("../victim.txt", dir / "out" / "GAME.COM");
    // Opening a dangling link for writing would create the file it names, which is why made.txt
    // must not exist afterwards.
    fs::create_symlink("../made.txt", dir / "out" / "PAC.COM");  // dangling

    // A file selected by its path lands directly in "out", so PAC.COM meets the second link. Both
    // errors appear: the first refusal does not stop the next file.
    const RunResult result = run({"a.atr", "-o=out", "-e", "GAME.COM", "GAMES\\PAC.COM"});
    EXPECT_EQ(result.err,
              "Error: GAME.COM: cannot write out/GAME.COM: out/GAME.COM is a link\n"
              "Error: GAMES\\PAC.COM: cannot write out/PAC.COM: out/PAC.COM is a link\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(readText(dir / "victim.txt"), "old");
    EXPECT_FALSE(fs::exists(dir / "made.txt"));
    // The link is left as it was, neither followed nor replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(dir / "out" / "GAME.COM"));
}

TEST_F(HostSafety, ExtractionDoesNotEnterALinkedDirectory) {
    if (windowsHost)
        GTEST_SKIP() << "links need extra rights on Windows, and the tests cannot make them there";
    fs::create_directories(dir / "out");
    fs::create_directories(outside());
    fs::create_directory_symlink("../outside", dir / "out" / "GAMES");

    const RunResult result = run({"a.atr", "-o=out", "-e", "*.*"});
    // A link in the middle of the path is refused as well, not just one at the file name. GAME.COM
    // needs no linked directory and is still extracted.
    EXPECT_EQ(result.err, "Error: GAMES: cannot write out/GAMES/PAC.COM: out/GAMES is a link\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(readText(dir / "out" / "GAME.COM"), "new");
    EXPECT_TRUE(fs::is_empty(outside()));
}

TEST_F(HostSafety, ExtractionReplacesAnExistingFileByANewOne) {
    // A hard link is another name of the same file: truncating in place would change the file
    // outside too.
    fs::create_directories(dir / "out");
    writeBytes(dir / "victim.txt", Bytes{'o', 'l', 'd'});
    // Unlike a symbolic link, a hard link is accepted: the new file takes over this name, and
    // victim.txt keeps the old contents.
    fs::create_hard_link(dir / "victim.txt", dir / "out" / "GAME.COM");

    const RunResult result = run({"a.atr", "-o=out", "-e", "GAME.COM"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readText(dir / "out" / "GAME.COM"), "new");
    EXPECT_EQ(readText(dir / "victim.txt"), "old");
    EXPECT_EQ(snapshotOf(dir / "out").size(), 1u);  // no temporary file is left
}

TEST_F(HostSafety, ExtractionOntoAPipeEndsWithAnError) {
    if (windowsHost) GTEST_SKIP() << "Windows file systems hold no named pipes";
    fs::create_directories(dir / "out");
    makeFifo(dir / "out" / "GAME.COM");
    // Opening a pipe for writing can wait for a reader that never comes, so the run has a time
    // limit.
    const RunResult result = runQuickly({"a.atr", "-o=out", "-e", "GAME.COM"});
    EXPECT_EQ(result.err, "Error: GAME.COM: cannot write out/GAME.COM\n");
    EXPECT_EQ(result.exitCode, 1);
}

// --- the save ------------------------------------------------------------------------------

TEST_F(HostSafety, TheSaveNeitherFollowsNorTakesOverATemporaryName) {
    if (windowsHost)
        GTEST_SKIP() << "links need extra rights on Windows, and the tests cannot make them there";
    writeBytes(dir / "victim.txt", Bytes{'o', 'l', 'd'});
    // The temporary name is occupied in two ways: by a link next to a.atr, and by someone's
    // regular file in "b". The save has to get by without using either.
    fs::create_symlink("victim.txt", dir / "a.atr.tmp");
    fs::create_directory(dir / "b");
    writeBytes(dir / "b" / "a.atr.tmp", Bytes{'m', 'i', 'n', 'e'});
    fs::copy_file(dir / "a.atr", dir / "b" / "a.atr");

    for (const char* image : {"a.atr", "b/a.atr"}) {
        const RunResult result = run({image, "-a", "f.txt"});
        EXPECT_EQ(result.exitCode, 0) << image << result.err;
        // symlink_status does not follow links, so this also shows that the image has not itself
        // become a link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / image))) << image;
        EXPECT_EQ(livePaths(image).size(), 4u) << image;
    }
    EXPECT_EQ(readText(dir / "victim.txt"), "old");
    EXPECT_EQ(fs::read_symlink(dir / "a.atr.tmp"), "victim.txt");
    EXPECT_EQ(readText(dir / "b" / "a.atr.tmp"), "mine");
    // Just the image and the file that was there before: the save's own temporary file is gone.
    EXPECT_EQ(snapshotOf(dir / "b").size(), 2u);
}

TEST_F(HostSafety, ASecondChangingRunOnALockedImageFailsAndChangesNothing) {
    host::ImageLock otherRun;
    ASSERT_EQ(otherRun.lock(dir / "a.atr"), host::ImageLock::Result::Locked);
    // Taken with the lock already held, so that whatever locking leaves in the directory is part
    // of the expected state.
    const DirectorySnapshot before = snapshotOf(dir.path());

    const RunResult change = run({"a.atr", "-a", "f.txt"});
    // No "add" line: the run is refused before it starts on the change, not at the save.
    EXPECT_EQ(change.out, "");
    EXPECT_EQ(change.err, "Error: image file is in use by another program\n");
    EXPECT_EQ(change.exitCode, 1);
    EXPECT_EQ(snapshotOf(dir.path()), before);

    // Reading needs no lock: a save replaces the whole file in one step.
    const RunResult listing = run({"a.atr", "-l"});
    EXPECT_EQ(listing.exitCode, 0);
    otherRun.release();
    // The same command works once the lock is released, so the lock alone caused the refusal.
    EXPECT_EQ(run({"a.atr", "-a", "f.txt"}).exitCode, 0);
}

TEST_F(HostSafety, ALinkedImageIsSavedInPlaceOfTheFileItNames) {
    if (windowsHost)
        GTEST_SKIP() << "links need extra rights on Windows, and the tests cannot make them there";
    fs::create_directories(dir / "disks");
    fs::rename(dir / "a.atr", dir / "disks" / "real.atr");
    fs::create_symlink("disks/real.atr", dir / "link.atr");

    const RunResult result = run({"link.atr", "-a", "f.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The save has to resolve the link first. Replacing link.atr itself would turn the link into a
    // regular file and leave real.atr unchanged.
    EXPECT_EQ(fs::read_symlink(dir / "link.atr"), "disks/real.atr");
    EXPECT_EQ(livePaths("disks/real.atr").size(), 4u);
    EXPECT_EQ(snapshotOf(dir / "disks").size(), 1u);
}

TEST_F(HostSafety, AReadOnlyImageIsNotChanged) {
    fs::permissions(dir / "a.atr",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const DirectorySnapshot before = snapshotOf(dir.path());
    // On POSIX, replacing a file by renaming needs write access to the directory, not to the file,
    // and the superuser may write regardless of the mode. The program therefore has to look at the
    // mode itself.
    const RunResult result = run({"a.atr", "-d", "GAME.COM"});
    EXPECT_EQ(result.err, "Error: image file is read-only\nChanges were not saved.\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(snapshotOf(dir.path()), before);
    // Windows deletes no read-only file: the temporary directory could not go.
    fs::permissions(dir / "a.atr", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(HostSafety, TheSavedImageKeepsItsModeAndOwner) {
    if (windowsHost) GTEST_SKIP() << "Windows files have attributes, not modes and owners";
    // A save puts a new file in the image's place, which would get default permissions unless the
    // old ones were carried over. A private image would then become readable by others.
    fs::permissions(dir / "a.atr", fs::perms::owner_read | fs::perms::owner_write);
    const FileOwner owner{1234, 5678};
    // Giving a file to another owner takes superuser rights; other users test the mode alone.
    if (runningAsSuperuser()) setOwner(dir / "a.atr", owner);

    EXPECT_EQ(run({"a.atr", "-a", "f.txt"}).exitCode, 0);
    EXPECT_EQ(fs::status(dir / "a.atr").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    if (runningAsSuperuser()) {
        EXPECT_EQ(ownerOf(dir / "a.atr"), owner);
    }
}

TEST_F(HostSafety, TheSavedImageKeepsItsWindowsMarks) {
    if (!windowsHost) GTEST_SKIP() << "POSIX files have modes and owners instead";
    // The hidden attribute belongs to the file that the save replaces, so it has to be set again
    // on the new one.
    setHidden(dir / "a.atr");
    const RunResult result = run({"a.atr", "-a", "f.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(isHidden(dir / "a.atr"));
    EXPECT_EQ(livePaths().size(), 4u);
}

TEST_F(HostSafety, ACopyIsANewFileAndNeverGoesThroughALink) {
    if (windowsHost)
        GTEST_SKIP() << "links need extra rights on Windows, and the tests cannot make them there";
    // A check that follows links reports a dangling one as not existing. The name has to be
    // checked itself, or the copy would be written to made.atr.
    fs::create_symlink("made.atr", dir / "dangling.atr");
    const DirectorySnapshot before = snapshotOf(dir.path());
    const RunResult result = run({"a.atr", "-to=dangling.atr"});
    EXPECT_EQ(result.err, "Error: file already exists: dangling.atr\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(snapshotOf(dir.path()), before);

    EXPECT_EQ(run({"a.atr", "-to=copy.atr"}).exitCode, 0);
    EXPECT_EQ(readBytes(dir / "copy.atr"), readBytes(dir / "a.atr"));
}

// --- only regular files are read -----------------------------------------------------------

TEST_F(HostSafety, APipeIsNoImage) {
    if (windowsHost) GTEST_SKIP() << "Windows file systems hold no named pipes";
    makeFifo(dir / "pipe.atr");
    const DirectorySnapshot before = snapshotOf(dir.path());
    // One reading and one changing command: both refuse the pipe before opening it could block
    // them.
    for (const char* command : {"-l", "-a"}) {
        const RunResult result = runQuickly({"pipe.atr", command, "f.txt"});
        EXPECT_EQ(result.out, "") << command;
        EXPECT_EQ(result.err, "Error: image file is not a regular file\n") << command;
        EXPECT_EQ(result.exitCode, 1) << command;
    }
    // Creating an image treats any existing name as taken, whatever kind of file it is.
    EXPECT_EQ(run({"pipe.atr", "-c=dos25"}).err, "Error: file already exists: pipe.atr\n");
    EXPECT_EQ(snapshotOf(dir.path()), before);
}

TEST_F(HostSafety, PipesGivenAsFilesAreRefusedWithoutWaiting) {
    if (windowsHost) GTEST_SKIP() << "Windows file systems hold no named pipes";
    fs::create_directories(dir / "tree");
    fs::create_directories(dir / "listed");
    fs::create_directories(dir / "settings");
    makeFifo(dir / "pipe");
    makeFifo(dir / "tree" / "pipe");
    makeFifo(dir / "listed" / "pipe.atr");
    makeFifo(dir / "settings" / "vorka.ini");
    makeFifo(dir / "menu.txt");
    // A valid program file, so that in the -x case with two files the error can come only from
    // menu.txt.
    writeBytes(dir / "game.xex", XexBuilder().segment(0x2000, {0x60}).run(0x2000).bytes());
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    // One row for each way a file is reached: by name, by wildcard, inside an added tree, as raw
    // data, as a program, as a menu text and as settings. The settings pipe is passed over without
    // a message.
    const std::vector<Case> cases = {
        {{"a.atr", "-a", "pipe"}, "Error: not a regular file: pipe\n"},
        {{"a.atr", "-a", "pip?"}, "Error: not a regular file: pipe\n"},
        {{"a.atr", "-a", "tree"}, "Error: not a regular file: tree/pipe\n"},
        {{"a.atr", "-raw=pipe@500"}, "Error: -raw: cannot read pipe\n"},
        {{"n.atr", "-x", "pipe"}, "Error: cannot open pipe\n"},
        {{"n.atr", "-x", "game.xex", "menu.txt"}, "Error: cannot open menu.txt\n"},
        {{"a.atr", "-w=settings", "-i"}, ""},
    };
    for (const Case& c : cases) {
        const RunResult result = runQuickly(c.arguments);
        EXPECT_EQ(result.err, c.err) << c.arguments.back();
        // A killed run has written no error either, so in the row that expects empty text only the
        // exit code tells it from a good one.
        EXPECT_NE(result.exitCode, 137) << c.arguments.back();
    }
    const RunResult listing = runQuickly({"listed", "-n"});
    // When a directory is listed, the problem stands in the listing itself on standard output, not
    // among the errors.
    EXPECT_NE(listing.out.find("error: image file is not a regular file"), std::string::npos)
        << listing.out;
}

TEST_F(HostSafety, ALinkBackUpInsideAnAddedTreeIsSkipped) {
    if (windowsHost)
        GTEST_SKIP() << "links need extra rights on Windows, and the tests cannot make them there";
    fs::create_directories(dir / "tree" / "sub");
    writeBytes(dir / "tree" / "sub" / "x.txt", Bytes{'x'});
    // "up" leads from tree/sub back to tree, so following it would go on as sub/up/sub/up without
    // end. Only the link is skipped: x.txt beside it is still added, though the exit code is 1.
    fs::create_directory_symlink("..", dir / "tree" / "sub" / "up");
    const RunResult result = run({"a.atr", "-a", "tree"});
    EXPECT_EQ(result.err,
              "Error: directory skipped (a link back to a directory above it): tree/sub/up\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(fileBytes("TREE\\SUB\\X.TXT"), Bytes{'x'});
}

TEST_F(HostSafety, AnImageFileTooLargeForAnyImageIsNotRead) {
    // Sparse: a gigabyte that takes no room, with an ATR header in front.
    writeBytes(dir / "huge.atr", Bytes{0x96, 0x02, 0, 0, 0x80, 0});
    fs::resize_file(dir / "huge.atr", std::uintmax_t{1} << 30);
    const RunResult result = runQuickly({"huge.atr", "-l"});
    EXPECT_EQ(result.err, "Error: image file is too large\n");
    EXPECT_EQ(result.exitCode, 1);
}

}  // namespace
}  // namespace atr::test
