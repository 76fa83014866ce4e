// -c=template and the automatic creation of a missing or empty image, as a user runs them.
#include <gtest/gtest.h>

#include "image/disk_image.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"

namespace atr::test {
namespace {

const std::string noDosFilesWarning =
    "Warning: this disk carries no DOS files (DOS.SYS, DUP.SYS): copy the DOS files onto it with "
    "its DOS to make it bootable\n";

class TemplatesCreate : public ::testing::Test {
protected:
    RunResult run(std::vector<std::string> arguments) {
        // Puts the settings directory right after the image name, so a vorka.ini in the temporary
        // directory is the one used. The list must hold at least one argument, or begin() + 1
        // would lie past its end.
        arguments.insert(arguments.begin() + 1, "-w=.");
        return runVorka(arguments, dir.path());
    }
    TempDir dir;
};

TEST_F(TemplatesCreate, CreatesTheImageAndWarnsThatItHoldsNoDos) {
    // The image name gets its .atr extension from the program. The template name is accepted in
    // capitals and repeated in the message as it was typed.
    const RunResult result = run({"new", "-c=DOS25"});
    EXPECT_EQ(result.out, "Created new.atr from template DOS25\n");
    EXPECT_EQ(result.err, noDosFilesWarning);
    EXPECT_EQ(result.exitCode, 0);
    // An ATR header of 16 bytes and 720 sectors of 128 bytes, 92176 bytes together.
    EXPECT_EQ(std::filesystem::file_size(dir / "new.atr"), 16u + 720 * 128);
}

TEST_F(TemplatesCreate, BlankAndStoredRowsWarnThatTheyBootNoDos) {
    for (const char* name : {"mydos720k", "dosxe360k"}) {
        const RunResult result = run({"new.atr", std::string("-c=") + name});
        EXPECT_EQ(result.out, std::string("Created new.atr from template ") + name + "\n");
        EXPECT_EQ(result.err,
                  "Warning: this disk carries no DOS: copy a DOS onto it with that DOS to make it "
                  "bootable\n");
        EXPECT_EQ(result.exitCode, 0);
        // Both rows create the same file name, and -c refuses an existing file, so the image must
        // go before the next row is tried.
        std::filesystem::remove(dir / "new.atr");
    }
}

TEST_F(TemplatesCreate, FreeDosRowsBootAsCreatedWithoutAWarning) {
    const RunResult result = run({"new.atr", "-c=freedosrw"});
    EXPECT_EQ(result.out, "Created new.atr from template freedosrw\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
}

TEST_F(TemplatesCreate, AnExistingImageIsNeverReplaced) {
    // Three bytes are no valid image, yet the expected error is about the file existing: -c stops
    // at the name and never gets to the contents or to -n.
    writeBytes(dir / "old.atr", Bytes{1, 2, 3});
    const RunResult result = run({"old.atr", "-c=dos25", "-n"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: file already exists: old.atr\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(readBytes(dir / "old.atr"), (Bytes{1, 2, 3}));
}

TEST_F(TemplatesCreate, UnknownAndNoDosTemplatesFailAndWriteNothing) {
    RunResult result = run({"new.atr", "-c=nosuch"});
    EXPECT_EQ(result.err, "Error: unknown template: nosuch\n");
    EXPECT_EQ(result.exitCode, 1);
    result = run({"new.atr", "-c=nodos"});
    EXPECT_EQ(result.err,
              "Error: a NoDOS disk is made from one XEX file: use -x in the command line, or pack "
              "one XEX file in the plugin\n");
    // One check at the end covers both failed runs, since neither may leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "new.atr"));
}

TEST_F(TemplatesCreate, AnEmptyFileIsFilledFromTheDefaultTemplate) {
    writeBytes(dir / "empty.atr", Bytes{});
    // The template name is in another letter case than the listed sparta32g. It still selects the
    // row, and the message shows it as written in the settings.
    const std::string settings = "[VORKA]\nNewTemplate=Sparta32G\n";
    writeBytes(dir / "vorka.ini", Bytes(settings.begin(), settings.end()));
    const RunResult result = run({"empty.atr", "-n"});
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves room
    // for further output.
    EXPECT_EQ(result.out.rfind("Created empty.atr from template Sparta32G\n", 0), 0u) << result.out;
    // Creation and the -n option are separate steps: the new disk first brings its warning, then
    // -n fails on it because it holds no DOS to configure.
    EXPECT_EQ(result.err,
              "Warning: this disk carries no DOS files (X32G.DOS): copy the DOS files onto it with "
              "its DOS to make it bootable\nError: -n: no known DOS with a configurable MEMLO on "
              "this disk (SpartaDOS 2.x/3.x file system)\n");
    // The created image stays on disk although the option after it failed.
    EXPECT_EQ(std::filesystem::file_size(dir / "empty.atr"), 16u + 720 * 128);
}

TEST_F(TemplatesCreate, AMissingImageIsCreatedForAddingOnly) {
    // -n needs an image that is already there, so a missing file is an error and nothing is
    // created.
    RunResult result = run({"new.atr", "-n"});
    EXPECT_EQ(result.err, "Error: file not found: new.atr\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "new.atr"));

    // GAME.COM is not written to the directory by this test. Only the start of each output is
    // compared, so whatever the add step reports after the creation does not matter here.
    result = run({"new.atr", "-a", "GAME.COM"});
    // With no vorka.ini in the directory the built-in default, mydos455, is used.
    EXPECT_EQ(result.out.rfind("Created new.atr from template mydos455\n", 0), 0u) << result.out;
    EXPECT_EQ(result.err.rfind(noDosFilesWarning, 0), 0u) << result.err;
    DiskImage image;
    image.loadFile(dir / "new.atr");
    // The first byte of the boot sector shows that the template's contents reached the file, not
    // just a blank disk of the right size.
    EXPECT_EQ(image.sector(1)[0], 'M');
}

}  // namespace
}  // namespace atr::test
