// -e / -E: host paths below the output directory, the letter-case rule, dates and errors.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/extract_paths.h"
#include "platform/console.h"
#include "platform/host_files.h"
#include "support/fake_command_line.h"
#include "support/host_text.h"

namespace atr::test {
namespace {

// Checks how entries of an image become host files: first the two path functions alone, then
// extractFiles writing from an in-memory image to a real output directory. extractionHostPath
// removes the base directory from the entry's path and escapes what could lead out of the output
// directory; claimHostPath gives a path a number when an earlier one differs from it only in
// letter case. The extraction tests look for the same rules in the printed lines and in the files
// on the host, along with dates, deleted entries and errors. Names claimed by one extraction still
// count in the next one of the same run.
TEST(ExtractionHostPath, LevelsBecomeHostDirectoriesInsideTheOutputDirectory) {
    struct Case {
        const char* output;
        const char* entryPath;
        const char* base;
        const char* expected;
    };
    // The base is compared without regard to letter case, so "games\sub\X" below GAMES gives
    // sub/X, and an entry outside the base keeps its whole path. An output directory that ends in
    // a separator gets no second one.
    const Case cases[] = {
        {"out", "GAME.COM", "", "out/GAME.COM"},
        {"", "GAME.COM", "", "GAME.COM"},
        {"out\\", "A", "", "out\\A"},
        {"out", "GAMES\\SUB\\X.XEX", "GAMES\\SUB", "out/X.XEX"},
        {"out", "GAMES\\SUB\\X.XEX", "GAMES", "out/SUB/X.XEX"},
        {"out", "games\\sub\\X", "GAMES", "out/sub/X"},
        {"out", "OTHER\\X", "GAMES", "out/OTHER/X"},
        // Levels of dots only would climb out of the output directory.
        {"out", "..\\EVIL", "", "out/%2E%2E/EVIL"},
        {"out", ".\\...\\X", "", "out/%2E/%2E%2E%2E/X"},
        {"", "..", "", "%2E%2E"},
        {"out", "A..B\\.C", "", "out/A..B/.C"},
        // Nothing from the disk may make the path absolute or add a host level.
        {"", "\\ROOT", "", "ROOT"},
        {"out", "A/..", "", "out/A%2F.."},
    };
    // Expected paths are written with "/" and passed through hostText, so the table serves hosts
    // with either separator.
    for (const Case& c : cases) {
        EXPECT_EQ(host::displayText(extractionHostPath(c.output, c.entryPath, c.base)),
                  hostText(c.expected))
            << c.entryPath << " below " << c.base;
    }
}

TEST(ClaimHostPath, NamesDifferingOnlyInLetterCaseGetANumber) {
    std::set<host::Path> written;
    // The steps share one set and their order matters. X_2.BIN is claimed before X.BIN, so x.bin
    // can take neither its own name nor x_2.bin and becomes x_3.bin. The number goes before the
    // extension; the dot in "o.d" belongs to the directory, so Readme there becomes Readme_2.
    // README in "o" and in "o.d" do not collide.
    const std::pair<const char*, const char*> steps[] = {
        {"o/GAME.COM", "o/GAME.COM"},   {"o/game.com", "o/game_2.com"},
        {"o/Game.Com", "o/Game_3.Com"}, {"o/README", "o/README"},
        {"o/readme", "o/readme_2"},     {"o.d/README", "o.d/README"},
        {"o.d/Readme", "o.d/Readme_2"}, {"o/X_2.BIN", "o/X_2.BIN"},
        {"o/X.BIN", "o/X.BIN"},         {"o/x.bin", "o/x_3.bin"},
    };
    for (const auto& [asked, given] : steps) {
        EXPECT_EQ(claimHostPath(written, asked), host::Path(given)) << asked;
    }
}

class Extract : public FakeImageTest {
protected:
    // Neither OUT nor NEW is created here, so a test that finds its files shows that extraction
    // makes the missing levels itself.
    Extract() {
        output = dir / "OUT" / "NEW";
        commandLine.outputDirectory = output;
    }
    // With deleted set, the pattern selects deleted entries instead of live ones.
    HandlerOutput extract(const std::string& pattern, bool deleted = false) {
        return capture([&] { extractFiles(commandLine, pattern, deleted); });
    }
    std::string host(const std::string& relative) const { return printedPath(output / relative); }
    std::filesystem::path output;
};

// Only OLD is marked as deleted, through the reference that node() returns at the end of the
// chain.
TEST_F(Extract, WholeTreeLandsBelowTheOutputDirectory) {
    fake->addFile("DOS.SYS", Bytes{1, 2, 3})
        .addDirectory("GAMES")
        .addDirectory("GAMES\\SUB")
        .addFile("GAMES\\SUB\\X.XEX", Bytes{7})
        .addFile("GAMES\\EMPTY", Bytes{})
        .addFile("GAMES\\OLD", Bytes{9})
        .node("GAMES\\OLD")
        .deleted = true;
    const HandlerOutput result = extract("*.*");
    // Directories print no line of their own, and SUB's file comes before EMPTY because the tree
    // is walked in depth, in the order of adding.
    EXPECT_EQ(result.out, "extract DOS.SYS -> " + host("DOS.SYS") + " (3 bytes)\n" +
                              "extract GAMES\\SUB\\X.XEX -> " + host("GAMES/SUB/X.XEX") +
                              " (1 bytes)\n" + "extract GAMES\\EMPTY -> " + host("GAMES/EMPTY") +
                              " (0 bytes)\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readBytes(output / "DOS.SYS"), (Bytes{1, 2, 3}));
    EXPECT_EQ(readBytes(output / "GAMES/SUB/X.XEX"), Bytes{7});
    // An entry without data still has to produce a file, not be passed over.
    EXPECT_TRUE(std::filesystem::is_regular_file(output / "GAMES/EMPTY"));
    EXPECT_EQ(std::filesystem::file_size(output / "GAMES/EMPTY"), 0u);
    EXPECT_FALSE(std::filesystem::exists(output / "GAMES/OLD"));
    EXPECT_EQ(commandLine.errorCount, 0);
    EXPECT_FALSE(commandLine.modified);
}

// The current directory serves as the base: the left side of the line shows the full path in the
// image, but no GAMES level appears on the host.
TEST_F(Extract, FilesOfTheCurrentDirectoryLandDirectly) {
    fake->addDirectory("GAMES").addFile("GAMES\\A.XEX", Bytes{1}).addFile("GAMES\\B.COM", Bytes{2});
    commandLine.currentDirectory = "GAMES";
    const HandlerOutput result = extract("*.XEX");
    EXPECT_EQ(result.out, "extract GAMES\\A.XEX -> " + host("A.XEX") + " (1 bytes)\n");
    EXPECT_TRUE(std::filesystem::exists(output / "A.XEX"));
    EXPECT_FALSE(std::filesystem::exists(output / "GAMES"));
}

TEST_F(Extract, DeletedAndLiveFilesAreSelectedApart) {
    // Two entries share the name and only the first is deleted; their different bytes tell which
    // one was read.
    fake->addFile("A.COM", Bytes{1}).addFile("A.COM", Bytes{2}).nodes[0].deleted = true;
    fake->addFile("LIVE.COM", Bytes{3});
    const HandlerOutput deleted = extract("A.COM", true);
    EXPECT_EQ(deleted.out, "extract deleted A.COM -> " + host("A.COM") + " (1 bytes)\n");
    EXPECT_EQ(readBytes(output / "A.COM"), Bytes{1});

    // The live file exists, but a search for deleted entries must not fall back on it.
    const HandlerOutput none = extract("LIVE.COM", true);
    EXPECT_EQ(none.err, "Error: file not found: LIVE.COM\n");
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(commandLine.errorCount, 1);
}

TEST_F(Extract, CraftedDotNamesStayInsideTheOutputDirectory) {
    fake->addDirectory("..").addFile("..\\EVIL", Bytes{6}).addFile(".", Bytes{5});
    const HandlerOutput result = extract("*");
    EXPECT_EQ(result.out, "extract ..\\EVIL -> " + host("%2E%2E/EVIL") + " (1 bytes)\n" +
                              "extract . -> " + host("%2E") + " (1 bytes)\n");
    EXPECT_EQ(readBytes(output / "%2E%2E" / "EVIL"), Bytes{6});
    EXPECT_EQ(readBytes(output / "%2E"), Bytes{5});
    // The output directory is OUT/NEW, so a ".." taken literally would have put EVIL into OUT.
    EXPECT_FALSE(std::filesystem::exists(dir / "OUT" / "EVIL"));
}

// Percent signs already in a name are neither escaped again nor decoded: "%43ON" does not turn
// into "%2543ON" or into CON, a device name on Windows.
TEST_F(Extract, EscapedNamesAreWrittenAsTheyAreShown) {
    fake->addFile("A%20B.%2A", Bytes{1}).addFile("%43ON", Bytes{2}).addFile("X%9B", Bytes{3});
    const HandlerOutput result = extract("*");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readBytes(output / "A%20B.%2A"), Bytes{1});
    EXPECT_EQ(readBytes(output / "%43ON"), Bytes{2});
    EXPECT_EQ(readBytes(output / "X%9B"), Bytes{3});
}

// The pattern ignores letter case and finds all three. The first keeps its name, the second gets
// 2, and the third gets 3 since readme_2 would again differ from README_2 only in case.
TEST_F(Extract, LetterCaseCollisionsGetNumbersForTheWholeRun) {
    fake->addFile("Readme", Bytes{1}).addFile("README", Bytes{2}).addFile("readme", Bytes{3});
    // The first %s takes the name in the image, the second the host path it was saved under.
    const std::string warning = "Warning: %s differs only in letter case, saved as %s\n";
    const HandlerOutput first = extract("README");
    EXPECT_EQ(first.err, formatText(warning.c_str(), "README", host("README_2").c_str()) +
                             formatText(warning.c_str(), "readme", host("readme_3").c_str()));
    EXPECT_EQ(readBytes(output / "Readme"), Bytes{1});
    EXPECT_EQ(readBytes(output / "README_2"), Bytes{2});
    EXPECT_EQ(readBytes(output / "readme_3"), Bytes{3});
    // A later argument still sees the names written before.
    const HandlerOutput again = extract("Readme");
    // The pattern matches all three entries again, each with a warning, and only the first line is
    // compared. Readme itself and the numbers 2 and 3 are taken, so it becomes Readme_4.
    EXPECT_EQ(again.err.substr(0, again.err.find('\n') + 1),
              formatText(warning.c_str(), "Readme", host("Readme_4").c_str()));
    // A changed name is a warning and does not count as an error.
    EXPECT_EQ(commandLine.errorCount, 0);
}

TEST_F(Extract, EntryDateBecomesTheHostModificationTime) {
    const fileTime date{1994, 3, 7, 9, 5, 33};
    fake->addFile("DATED", Bytes{1}, date).addFile("UNDATED", Bytes{2});
    extract("*");
    EXPECT_EQ(host::lastWriteTime(output / "DATED"), date);
    // Without a date in its entry the file keeps the time of writing, so only a lower bound for
    // the year can be checked.
    EXPECT_GE(host::lastWriteTime(output / "UNDATED")->year, 2024);
}

TEST_F(Extract, FailuresAreReportedPerEntryAndTheNextOneFollows) {
    fake->addFile("BAD.COM", Bytes{1}).addFile("GOOD.COM", Bytes{2}).node("BAD.COM").damaged = true;
    const HandlerOutput result = extract("*.COM");
    EXPECT_EQ(result.err, "Error: BAD.COM: damaged sector chain in BAD.COM\n");
    EXPECT_EQ(result.out, "extract GOOD.COM -> " + host("GOOD.COM") + " (1 bytes)\n");

    // A regular file stands where the output directory should be, so nothing can be written below
    // it. The failure is reported for the entry and counted, but not thrown.
    writeBytes(dir / "FILE", Bytes{});
    commandLine.outputDirectory = dir / "FILE";
    const HandlerOutput blocked = extract("GOOD.COM");
    EXPECT_EQ(blocked.err,
              "Error: GOOD.COM: cannot write " + printedPath(dir / "FILE/GOOD.COM") + "\n");
    EXPECT_EQ(commandLine.errorCount, 2);
    EXPECT_EQ(blocked.thrown, "");
}

// D matches as one entry, so the failure of D\BAD is reported under D and LATER, which follows it,
// is not extracted. E is an entry of its own and still comes out.
TEST_F(Extract, ADirectoryFailureSkipsTheRestOfThatDirectoryOnly) {
    fake->addDirectory("D")
        .addFile("D\\BAD", Bytes{1})
        .addFile("D\\LATER", Bytes{2})
        .addFile("E", Bytes{3})
        .node("D\\BAD")
        .damaged = true;
    const HandlerOutput result = extract("*");
    EXPECT_EQ(result.err, "Error: D: damaged sector chain in D\\BAD\n");
    EXPECT_EQ(result.out, "extract E -> " + host("E") + " (1 bytes)\n");
}

}  // namespace
}  // namespace atr::test
