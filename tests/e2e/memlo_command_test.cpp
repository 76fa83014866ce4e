// -n on images as a user runs it: showing, setting, its errors, and what is saved.
#include <gtest/gtest.h>

#include <cstring>

#include "image/disk_image.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"

namespace atr::test {
namespace {

// Runs -n in a temporary directory of its own for each test, on images made from templates.
class MemloCommand : public ::testing::Test {
protected:
    RunResult run(std::vector<std::string> arguments) {
        // The switch goes directly behind the image name, so the list must not be empty and must
        // begin with the image. The list is a copy, and the caller's arguments stay as they were.
        arguments.insert(arguments.begin() + 1, "-w=.");
        return runVorka(arguments, dir.path());
    }
    // A template made in a run of its own.
    void create(const std::string& name, const std::string& image = "disk.atr") {
        // A fatal assertion in a helper leaves only the helper. The test that called it is marked
        // as failed but runs on.
        ASSERT_EQ(run({image, "-c=" + name}).exitCode, 0);
    }
    Bytes bootSector() const {
        // Skips the 16-byte ATR header and returns the 128 bytes of sector 1. It reads disk.atr
        // whatever image name was given to create().
        const Bytes bytes = readBytes(dir / "disk.atr");
        return Bytes(bytes.begin() + 16, bytes.begin() + 16 + 128);
    }
    TempDir dir;
};

TEST_F(MemloCommand, TheDos25TemplateShowsAndSetsItsDrivesAndBuffers) {
    // The expected addresses follow from 144 bytes for each drive and 128 for each sector buffer.
    // Going from D12348 to D12 removes three drives, 432 bytes or $1B0, which takes $1E1C to
    // $1C6C. The 800XL value is one drive lower, because drive 8 does not count there.
    const RunResult created = run({"disk.atr", "-c=dos25", "-n", "-n=12,3"});
    EXPECT_EQ(created.out,
              "Created disk.atr from template dos25\n"
              "Atari DOS 2.x: drives D12348, 3 sector buffers, MEMLO $1E1C on a 130XE ($1D8C on an "
              "800XL)\n"
              "Atari DOS 2.x: drives D12, 3 sector buffers, MEMLO $1C6C\n");
    EXPECT_EQ(created.exitCode, 0);
    // Drives are stored as a bit mask with drive 1 in bit 0, so drives 1 and 2 give 0x03.
    EXPECT_EQ(bootSector()[10], 0x03);
    EXPECT_EQ(run({"disk.atr", "-n=1"}).out,
              "Atari DOS 2.x: drives D1, 3 sector buffers, MEMLO $1BDC\n");
    // An empty part in front of the comma keeps the drives as they are. Five more buffers add 640
    // bytes ($280): $1BDC becomes $1E5C.
    EXPECT_EQ(run({"disk.atr", "-n=,8"}).out,
              "Atari DOS 2.x: drives D1, 8 sector buffers, MEMLO $1E5C\n");
}

TEST_F(MemloCommand, MyDosTakesBuffersOnly) {
    create("mydos455");
    RunResult result = run({"disk.atr", "-n=,4"});
    EXPECT_EQ(result.out, "MyDOS / WolfDOS: 4 sector buffers, MEMLO $209F\n");
    EXPECT_EQ(bootSector()[9], 4);
    // Taken after the successful change, so the refused run has to preserve the 4 buffers that
    // were just set.
    const Bytes before = readBytes(dir / "disk.atr");
    result = run({"disk.atr", "-n=1"});
    EXPECT_EQ(result.err,
              "Error: MyDOS / WolfDOS: the number of drives is not configurable, use only buffers "
              "(-n=,N)\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(readBytes(dir / "disk.atr"), before);
}

TEST_F(MemloCommand, ValuesAreCheckedBeforeAnythingChanges) {
    create("dos1");
    const Bytes before = readBytes(dir / "disk.atr");
    // All but the last value break the general rules of -n. Drives 1 and 5 are well formed, and it
    // is Atari DOS 1 itself that refuses them.
    const struct {
        const char* value;
        const char* error;
    } cases[] = {
        {"-n=2", "-n: drive 1 is required"},
        {"-n=19", "-n: drives must be digits 1-8, e.g. 12"},
        {"-n=1x", "-n: drives must be digits 1-8, e.g. 12"},
        {"-n=1,10", "-n: buffers must be 1-9"},
        {"-n=1,0", "-n: buffers must be 1-9"},
        {"-n=,", "-n=drives,buffers: e.g. -n=12,3 (drives 1 and 2, 3 buffers)"},
        {"-n=", "-n=drives,buffers: e.g. -n=12,3 (drives 1 and 2, 3 buffers)"},
        {"-n=15", "Atari DOS 1: drives 1-4 only"},
    };
    for (const auto& c : cases) {
        const RunResult result = run({"disk.atr", c.value});
        EXPECT_EQ(result.err, std::string("Error: ") + c.error + "\n") << c.value;
        EXPECT_EQ(result.out, "") << c.value;
        EXPECT_EQ(result.exitCode, 1) << c.value;
    }
    EXPECT_EQ(readBytes(dir / "disk.atr"), before);
}

TEST_F(MemloCommand, AFailedBufferCountAfterTheDrivesSavesNothing) {
    create("dos25");
    const Bytes before = readBytes(dir / "disk.atr");
    // The first -n succeeds and prints its line, with MEMLO $80 lower for one buffer less. The
    // second has valid drives but one buffer too many, and its failure discards the first change
    // too, so the file must equal its old contents.
    const RunResult result = run({"disk.atr", "-n=,2", "-n=123,9"});
    EXPECT_EQ(result.out,
              "Atari DOS 2.x: drives D12348, 2 sector buffers, MEMLO $1D9C on a 130XE ($1D0C on an "
              "800XL)\n");
    EXPECT_EQ(result.err,
              "Error: Atari DOS 2.x: at most 8 sector buffers\nChanges were not saved.\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(readBytes(dir / "disk.atr"), before);
}

TEST_F(MemloCommand, XdosAndDosIIdTakeBuffersOnly) {
    create("xdos24");
    EXPECT_EQ(run({"disk.atr", "-n=,2"}).out, "XDOS 2.43N: 2 sector buffers, MEMLO $1DF0\n");
    // This template goes into a second image, because disk.atr already holds the XDOS disk.
    create("turbodos25", "t.atr");
    EXPECT_EQ(run({"t.atr", "-n=12"}).err,
              "Error: DOS II/D, Turbo DOS 2.5: the number of drives is not configurable, use only "
              "buffers (-n=,N)\n");
}

TEST_F(MemloCommand, FixedMemloIsShownButNeverChanged) {
    // A NoDOS disk as the builder lays it out: boot sectors ending in "NoDOS".
    DiskImage image = makeBlankImage(128, 720);
    image.sector(1)[1] = 3;
    // The five letters fill bytes 123 to 127, the very end of the 128-byte sector, without a
    // terminating zero.
    std::memcpy(image.sector(3).data() + 123, "NoDOS", 5);
    writeBytes(dir / "nodos.atr", image.toBytes());
    RunResult result = run({"nodos.atr", "-n"});
    EXPECT_EQ(result.out, "NoDOS (no DOS in memory): MEMLO $0700 (fixed)\n");
    EXPECT_EQ(result.exitCode, 0);
    result = run({"nodos.atr", "-n=1,3"});
    EXPECT_EQ(result.err,
              "Error: MEMLO can be set only on Atari DOS 1/2.x, OS/A+, DOS XL, SmartDOS, DOS II/D, "
              "Turbo DOS 2.5, TOP-DOS 1.1, XDOS, MyDOS and WolfDOS disks\n");
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(MemloCommand, ADiskOfAnotherDosIsNamedInTheError) {
    create("litedos");
    // The disk's DOS is recognized but has no configurable MEMLO, so even showing it is an error,
    // unlike on the NoDOS disk, whose fixed value can be shown.
    const RunResult result = run({"disk.atr", "-n"});
    EXPECT_EQ(result.err,
              "Error: -n: no known DOS with a configurable MEMLO on this disk (LiteDOS (1 "
              "sectors/cluster))\n");
    EXPECT_EQ(result.exitCode, 1);
}

}  // namespace
}  // namespace atr::test
