// -d, -u, -m and -k on an in-memory engine: what reaches the engine, in which order, and what
// is printed.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "support/fake_command_line.h"

namespace atr::test {
namespace {

// Runs the delete, undelete, rename and make-directory commands on an in-memory image and checks
// the output, the resulting nodes and the state of commandLine. A test fills the fake, sets flags
// or the current directory, then runs the command under capture, which returns the printed text,
// the errors and the message of an exception that ended the run. A refusal for a single entry
// lands in err, a refused mkdir in thrown. State carries over between the calls of one test, so
// later steps may rest on earlier ones.
class ChangeCommands : public FakeImageTest {};

// The typed "games" finds GAMES whatever the letter case, and the whole tree is announced by one
// line, with a backslash after the directory's name.
TEST_F(ChangeCommands, DeleteRemovesATreeDeepestFirst) {
    fake->addDirectory("GAMES")
        .addFile("GAMES\\A.COM", Bytes{1})
        .addDirectory("GAMES\\SUB")
        .addFile("GAMES\\SUB\\B.COM", Bytes{2})
        .addFile("GAMES\\Z.COM", Bytes{3})
        .addFile("KEEP.COM", Bytes{4});
    const HandlerOutput result = capture([&] { deleteFiles(commandLine, "games"); });
    EXPECT_EQ(result.out, "delete GAMES\\\n");
    // This is the order of adding turned round: Z.COM, then SUB's file, SUB itself, A.COM and last
    // GAMES, so a directory goes only after all it holds.
    EXPECT_EQ(fake->deletions, (std::vector<std::string>{"GAMES\\Z.COM", "GAMES\\SUB\\B.COM",
                                                         "GAMES\\SUB", "GAMES\\A.COM", "GAMES"}));
    EXPECT_EQ(fake->listDirectory(false).size(), 1u);
    EXPECT_TRUE(commandLine.modified);
}

TEST_F(ChangeCommands, DeleteByPatternInTheCurrentDirectory) {
    fake->addDirectory("D")
        .addFile("D\\A.BAK", Bytes{})
        .addFile("D\\B.BAK", Bytes{})
        .addFile("D\\C.COM", Bytes{})
        .addFile("TOP.BAK", Bytes{});
    // The pattern applies to D alone: TOP.BAK in the root matches it but is not deleted.
    commandLine.currentDirectory = "D";
    const HandlerOutput result = capture([&] { deleteFiles(commandLine, "*.BAK"); });
    EXPECT_EQ(result.out, "delete D\\A.BAK\ndelete D\\B.BAK\n");
    const HandlerOutput none = capture([&] { deleteFiles(commandLine, "*.XYZ"); });
    EXPECT_EQ(none.err, "Error: file not found: *.XYZ\n");
    EXPECT_EQ(commandLine.errorCount, 1);
}

TEST_F(ChangeCommands, DeleteRefusalsAreReportedPerEntry) {
    fake->addFile("A.COM", Bytes{}).addFile("B.COM", Bytes{}).node("A.COM").locked = true;
    // The lock sits on the file inside D, not on D.
    fake->addDirectory("D").addFile("D\\L", Bytes{}).node("D\\L").locked = true;
    const HandlerOutput result = capture([&] { deleteFiles(commandLine, "*"); });
    // The failure inside the tree is reported under D, the entry that matched, and not under D\L.
    // B.COM between the two refusals is still deleted.
    EXPECT_EQ(result.err, "Error: A.COM: file is locked\nError: D: file is locked\n");
    EXPECT_EQ(result.out, "delete B.COM\n");
    EXPECT_EQ(commandLine.errorCount, 2);
}

// A damaged disk may hold two live entries of one name: each deletion takes the next of them.
TEST_F(ChangeCommands, DeleteTakesEachEntryOfARepeatedNameOnce) {
    fake->addFile("A.COM", Bytes{1}).addFile("A.COM", Bytes{2}).addFile("B.COM", Bytes{3});
    const HandlerOutput result = capture([&] { deleteFiles(commandLine, "*.COM"); });
    EXPECT_EQ(result.out, "delete A.COM\ndelete A.COM\ndelete B.COM\n");
    EXPECT_EQ(result.err, "");
    // An empty listing shows that both entries named A.COM went, not one of them reported twice.
    EXPECT_TRUE(fake->listDirectory(false).empty());
}

TEST_F(ChangeCommands, UndeleteRestoresWhatTheEngineCan) {
    fake->addFile("A.COM", Bytes{}).addFile("B.COM", Bytes{}).addFile("LIVE", Bytes{});
    // The indexes follow the order of adding: 0 is A.COM, 1 is B.COM, and LIVE stays undeleted.
    fake->nodes[0].deleted = true;
    fake->nodes[1].deleted = true;
    fake->nodes[1].damaged = true;
    const HandlerOutput result = capture([&] { undeleteFiles(commandLine, "*.*"); });
    EXPECT_EQ(result.out, "undelete A.COM\n");
    EXPECT_EQ(result.err, "Error: B.COM: cannot undelete, sectors were reused\n");
    // A live file does not count as a match here, so its name is reported as not found.
    const HandlerOutput none = capture([&] { undeleteFiles(commandLine, "LIVE"); });
    EXPECT_EQ(none.err, "Error: deleted file not found: LIVE\n");
    EXPECT_EQ(commandLine.errorCount, 2);
}

TEST_F(ChangeCommands, RenameTakesOneEntryAndKeepsItsDirectory) {
    fake->addDirectory("D").addFile("D\\A.COM", Bytes{}).addFile("D\\K.COM", Bytes{});
    fake->addFile("X.COM", Bytes{});
    commandLine.currentDirectory = "D";
    struct Case {
        const char* oldName;
        const char* newName;
        bool keepCase;
        const char* out;
        const char* err;
    };
    // The rows run in order on one image and build on each other: the first makes B.COM, the
    // second turns it into c.com, which then matches *.COM together with K.COM and makes that
    // pattern ambiguous. In the last row the directory part of the new name is dropped, so k.com
    // meets K.COM in D.
    const Case cases[] = {
        {"a.com", "OTHER\\b.com", false, "rename D\\A.COM -> B.COM\n", ""},
        {"B.COM", "c.com", true, "rename D\\B.COM -> c.com\n", ""},
        {"NONE", "E", false, "", "Error: file not found: NONE\n"},
        {"*.COM", "Z.COM", false, "", "Error: ambiguous name: *.COM\n"},
        {"c.com", "..\\k.com", false, "", "Error: a file with this name exists\n"},
    };
    for (const Case& c : cases) {
        commandLine.settings.keepCase = c.keepCase;
        const HandlerOutput result =
            capture([&] { renameFiles(commandLine, c.oldName, c.newName); });
        EXPECT_EQ(result.out, c.out) << c.oldName;
        EXPECT_EQ(result.err, c.err) << c.oldName;
    }
    EXPECT_EQ(fake->node("D\\c.com").name, "c.com");
    // The parent index -1 stands for the root: X.COM is still there, untouched by the renames in
    // D.
    EXPECT_EQ(fake->node("X.COM").parent, -1);
}

TEST_F(ChangeCommands, MakeDirectoryCreatesEveryLevel) {
    // "/" separates levels just as the backslash does, and one line names the full path although
    // two directories are made.
    const HandlerOutput result = capture([&] { makeDirectoryPath(commandLine, "games/shoot"); });
    EXPECT_EQ(result.out, "mkdir GAMES\\SHOOT\n");
    EXPECT_TRUE(fake->node("GAMES\\SHOOT").directory);
    // GAMES, made only on the way to SHOOT, gets a current date as well.
    EXPECT_GT(fake->node("GAMES").time.year, 2000);

    // Cleared so that the check below sees what the second call does and not what the first one
    // left.
    commandLine.modified = false;
    const std::size_t before = fake->nodes.size();
    // ">" is a separator too. The path exists already: no node is added, yet the line is printed
    // and the image counts as modified.
    EXPECT_EQ(capture([&] { makeDirectoryPath(commandLine, "GAMES>SHOOT"); }).out,
              "mkdir GAMES\\SHOOT\n");
    EXPECT_EQ(fake->nodes.size(), before);
    EXPECT_TRUE(commandLine.modified);

    commandLine.currentDirectory = "GAMES";
    // The leading backslash does not lead to the root: NEW is made below the current GAMES,
    // without its extension.
    EXPECT_EQ(capture([&] { makeDirectoryPath(commandLine, "\\NEW.DIR\\"); }).out,
              "mkdir GAMES\\NEW\n");
}

// The refusal is thrown before anything is printed or marked as modified.
TEST_F(ChangeCommands, MakeDirectoryRefusalEndsTheRun) {
    fake->subdirectories = false;
    const HandlerOutput result = capture([&] { makeDirectoryPath(commandLine, "GAMES"); });
    EXPECT_EQ(result.thrown, "this DOS has no subdirectories");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(commandLine.modified);
}

}  // namespace
}  // namespace atr::test
