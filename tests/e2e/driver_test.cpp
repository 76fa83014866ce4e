// The command driver as a user meets it: usage, exit codes, the image name and switch errors.
#include <gtest/gtest.h>

#include "support/host_text.h"
#include "support/image_run.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"

namespace atr::test {
namespace {

// The expected usage text, read from its file at the first call and kept for the later ones. Tests
// compare the whole output with it, so a change to the usage needs the same change in that file.
const std::string& usage() {
    static const std::string text = readText(testsDirectory() / "e2e" / "usage_expected.txt");
    return text;
}

// Gives each test a temporary directory of its own, in which the program runs. Relative names on
// the command line, such as plugin/VORKA.wcx, therefore mean files the test made under dir.
class Driver : public ::testing::Test {
protected:
    RunResult run(const std::vector<std::string>& arguments) {
        return runVorka(arguments, dir.path());
    }
    TempDir dir;
};

// Code 2 stands for a command line that can't be used, code 1 for errors met while running. The
// usage goes to the standard output, so the error stream stays empty.
TEST_F(Driver, NoArgumentsPrintsTheUsageWithCode2) {
    const RunResult result = run({});
    EXPECT_EQ(result.out, usage());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 2);
}

TEST_F(Driver, HelpComesBeforeAnythingIsRead) {
    for (const char* help : {"-h", "-?", "--help"}) {
        // Help stands between a command on a missing image and an unknown switch. Neither is
        // reported, so help has to be looked for in the whole line before a command runs.
        const RunResult result = run({"missing.atr", "-l", help, "-q"});
        EXPECT_EQ(result.out, usage()) << help;
        EXPECT_EQ(result.err, "") << help;
        EXPECT_EQ(result.exitCode, 0) << help;
    }
}

TEST_F(Driver, TwoNamesBeforeACommandAreAUsageError) {
    // Neither file exists, yet no missing file is reported: the names are judged before an image
    // is opened.
    const RunResult result = run({"a.atr", "b.atr", "-l"});
    EXPECT_EQ(result.out, usage());
    EXPECT_EQ(result.exitCode, 2);
}

TEST_F(Driver, SetupAloneEndsWithCode0AndNoNameWithCode2) {
    EXPECT_EQ(run({"-s"}).exitCode, 0);
    const RunResult noName = run({"-w=."});
    EXPECT_EQ(noName.out, usage());
    EXPECT_EQ(noName.exitCode, 2);
}

TEST_F(Driver, MissingImageIsReportedForListing) {
    const RunResult result = run({"game", "-l"});
    EXPECT_EQ(result.out, "");
    // The name was given without an extension, and the message shows the one that was added.
    EXPECT_EQ(result.err, "Error: file not found: game.atr\n");
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(Driver, ANameAfterTheFirstCommandBelongsToIt) {
    const RunResult result = run({"a.atr", "-l", "b.atr"});
    EXPECT_EQ(result.err, "Error: file not found: a.atr\n");
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(Driver, ImageNameCompletion) {
    // The dot in this directory's name must not pass for an extension: old.dir/game still becomes
    // old.dir/game.atr.
    std::filesystem::create_directory(dir / "old.dir");
    std::filesystem::create_directory(dir / "olddir");
    // Too short to be an image, so the error tells which file was opened: "not an ATR image" means
    // plain itself was found and not completed to plain.atr.
    writeBytes(dir / "plain", Bytes{1, 2, 3});
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"old.dir/game", "Error: file not found: old.dir/game.atr\n"},
        {"game.bin", "Error: file not found: game.bin\n"},
        // An existing file is used under its own name.
        {"plain", "Error: not an ATR image\n"},
        // A directory named like an image is not completed and cannot be read.
        {"old.dir", "Error: cannot open image file\n"},
        {"olddir", "Error: file not found: olddir.atr\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = run({c.name, "-i"});
        EXPECT_EQ(result.err, c.error) << c.name;
        EXPECT_EQ(result.exitCode, 1) << c.name;
    }
}

TEST_F(Driver, UnknownSwitchesAreCountedAndTheRunGoesOn) {
    // -p and -o never open the image, so the missing image is not reported.
    const RunResult result = run({"none.atr", "-q", "-p=GAMES", "-zz=1", "-o=out"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: unknown switch -q\nError: unknown switch -zz\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.atr"));
}

TEST_F(Driver, PluginPathWarnsWhenThePluginIsMissing) {
    std::filesystem::create_directory(dir / "plugin");
    // x.atr doesn't exist; -p gives the run a command that never opens it, so the error stream
    // holds just what -w has to say. A missing plugin file is a warning and leaves the exit code
    // at 0.
    EXPECT_EQ(run({"x.atr", "-w=plugin", "-p=A"}).err, "");
    writeBytes(dir / "plugin" / "VORKA.wcx", Bytes{0});
    EXPECT_EQ(run({"x.atr", "-w=plugin/VORKA.wcx", "-p=A"}).err, "");
    const RunResult missing = run({"x.atr", "-w=plugin/NONE.wcx", "-p=A"});
    EXPECT_EQ(missing.err, "Warning: plugin file plugin/NONE.wcx not found\n");
    EXPECT_EQ(missing.exitCode, 0);
}

TEST_F(Driver, NoDosItemErrorsEndTheRun) {
    const std::string page =
        "Error: -x=: PAGE (hex $05-$BF, e.g. 07), noload, noflash, quiet, sd, ed, big, "
        "sectors=N, pack, hs, screen=FILE or intro, separated by commas\n";
    const std::string sectors = "Error: -x=sectors=N: the number of sectors, 3-65535\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // The numbers lie just outside their ranges: c0 after $BF, 4 before $05, 2 before 3 and 65536
    // after 65535. The pair a.txt and b.TXT shows that the extension counts in either case.
    const Case cases[] = {
        {{"n.atr", "-x=c0", "g.xex"}, page},
        {{"n.atr", "-x=4", "g.xex"}, page},
        {{"n.atr", "-x=pack,zz", "g.xex"}, page},
        {{"n.atr", "-x=screen=", "g.xex"}, page},
        {{"n.atr", "-x=sectors=2", "g.xex"}, sectors},
        {{"n.atr", "-x=sectors=65536", "g.xex"}, sectors},
        {{"n.atr", "-x=sectors=7x", "g.xex"}, sectors},
        {{"n.atr", "-x=sectors=", "g.xex"}, sectors},
        {{"n.atr", "-x", "a.txt", "g.xex", "b.TXT"}, "Error: -x: one menu text file (.txt) only\n"},
        {{"n.atr", "-x", "menu.txt"},
         "Error: -x: needs a XEX file, e.g. -x game.xex (or up to 10 files and a menu text)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // The image doesn't exist, so a run that went on to -l would add a "file not found" line.
        // The exact comparison below thus proves that the -x error ended the run.
        arguments.push_back("-l");
        const RunResult result = run(arguments);
        EXPECT_EQ(result.err, c.error) << c.arguments[1];
        EXPECT_EQ(result.exitCode, 1);
    }
}

TEST_F(Driver, NoDosOnAnExistingImageIsRefused) {
    writeBytes(dir / "n.atr", Bytes{1});
    // g.xex is missing too, so the error shows that the image name is checked before the file is
    // read.
    const RunResult result = run({"n.atr", "-x", "g.xex"});
    EXPECT_EQ(result.err, "Error: file already exists: n.atr\n");
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(Driver, RawValueErrors) {
    const std::string usageError =
        "Error: -raw=file@sector, e.g. -raw=data.bin@600 (the sector decimal or $hex)\n";
    struct Case {
        const char* argument;
        std::string error;
    };
    const Case cases[] = {
        {"-raw", usageError},
        {"-raw=data.bin", usageError},
        {"-raw=@600", usageError},
        {"-raw=data.bin@", usageError},
        {"-raw=data.bin@0", "Error: -raw: bad sector number 0\n"},
        {"-raw=data.bin@9x", "Error: -raw: bad sector number 9x\n"},
        {"-raw=data.bin@$", "Error: -raw: bad sector number $\n"},
        {"-raw=data.bin@99999999999", "Error: -raw: bad sector number 99999999999\n"},
        // A good value goes on to open the image.
        {"-raw=data.bin@$384", "Error: file not found: r.atr\n"},
        {"-raw=a@b.bin@0x384", "Error: file not found: r.atr\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = run({"r.atr", c.argument, "-l"});
        EXPECT_EQ(result.err, c.error) << c.argument;
        EXPECT_EQ(result.exitCode, 1);
    }
}

TEST_F(Driver, TemplateListingRunsAloneEvenWithoutImage) {
    const RunResult result = run({"none.atr", "-l", "-c=?", "-q"});
    // rfind with position 0 can match at the very start alone, which makes this a test for the
    // prefix.
    EXPECT_EQ(result.out.rfind("Templates for -c=template:\n", 0), 0u);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
}

TEST_F(Driver, AnErrorEndingTheRunSkipsTheLaterCommands) {
    writeBytes(dir / "full.atr", Bytes{1});
    // Had the run gone on after -c, the unknown switch -q would have added an error of its own.
    const RunResult result = run({"full.atr", "-c=dos25", "-q"});
    EXPECT_EQ(result.err, "Error: file already exists: full.atr\n");
    EXPECT_EQ(result.exitCode, 1);
}

// Driver behaviours that need an image the engine can read and change.
class DriverOnImage : public ImageRunTest {
protected:
    // The order matters: tests compare the listed paths in sequence, with X between A and GAMES. Y
    // is a file on the host, not on the disk, for -a to add.
    DriverOnImage() {
        Dos2Builder disk(Dos2Variant::MyDos);
        disk.addFile("A", Bytes(10, 1));
        disk.addFile("X", Bytes(20, 2));
        disk.addDirectory("GAMES");
        disk.addFile("GAMES\\G.COM", Bytes(30, 3));
        save(disk);
        writeBytes(dir / "Y", Bytes(5, 4));
    }
};

TEST_F(DriverOnImage, ListingIsTheDefaultAndLaterNamesAreIgnored) {
    const RunResult listed = run({"a.atr", "-l"});
    EXPECT_EQ(listed.out.rfind("Image: a.atr\n", 0), 0u) << listed.out;
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(run({"a.atr", "-l", "b.atr"}).out, listed.out);
    // Leaves out both the extension and the command, and must still give the same listing.
    EXPECT_EQ(run({"a"}).out, listed.out);
}

TEST_F(DriverOnImage, CountedErrorsLetTheRunGoOnAndSave) {
    const RunResult missing = run({"a.atr", "-e", "-a", "Y"});
    EXPECT_EQ(missing.out, "add Y -> Y (5 bytes)\n");
    EXPECT_EQ(missing.err, "Error: -e: missing filename\n");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(fileBytes("Y"), Bytes(5, 4));

    // Works on the image the first run saved, where Y is already present. Adding it again must
    // replace it: the list below has Y once, in the place of the deleted X.
    const RunResult unknown = run({"a.atr", "-d", "X", "-q", "-a", "Y"});
    EXPECT_EQ(unknown.out, "delete X\nadd Y -> Y (5 bytes)\n");
    EXPECT_EQ(unknown.err, "Error: unknown switch -q\n");
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(livePaths(), (std::vector<std::string>{"A", "Y", "GAMES\\", "GAMES\\G.COM"}));
}

TEST_F(DriverOnImage, ARunEndedByAnErrorSavesNothing) {
    const Bytes before = imageBytes();
    // An empty value and 10 both fall outside 0..9. The deletion before them is printed but never
    // reaches the file, which is why the second round can delete X again.
    for (const char* autorun : {"-r=", "-r=10"}) {
        const RunResult result = run({"a.atr", "-d", "X", autorun, "A", "-l"});
        EXPECT_EQ(result.out, "delete X\n") << autorun;
        EXPECT_EQ(result.err, "Error: -r=N: N must be 0..9\nChanges were not saved.\n") << autorun;
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(imageBytes(), before);
    }
}

TEST_F(DriverOnImage, DirectoryValuesInEveryForm) {
    // Slashes around the name, a leading > and lower case all have to lead to GAMES. The * then
    // takes the file in that directory and none of those in the root.
    for (const char* directory : {"-p=/GAMES/", "-p=>GAMES", "-p=games"}) {
        const RunResult result = run({"a.atr", directory, "-o=OUT", "-e", "*"});
        EXPECT_EQ(result.out, "extract GAMES\\G.COM -> " + hostText("OUT/G.COM") + " (30 bytes)\n")
            << directory;
    }
    // An empty -p goes back to the root, undoing the -p before it.
    const RunResult root = run({"a.atr", "-p=GAMES", "-p=", "-e", "A"});
    EXPECT_EQ(root.out, "extract A -> A (10 bytes)\n");
}

TEST_F(DriverOnImage, RenameNeedsPairs) {
    // The odd name C is an error, but the complete pair before it is carried out and saved, as the
    // list of paths shows.
    const RunResult result = run({"a.atr", "-m", "A", "B", "C"});
    EXPECT_EQ(result.out, "rename A -> B\n");
    EXPECT_EQ(result.err, "Error: -m: needs pairs oldname newname\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(livePaths(), (std::vector<std::string>{"B", "X", "GAMES\\", "GAMES\\G.COM"}));
}

}  // namespace
}  // namespace atr::test
