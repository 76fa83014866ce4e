// -x as a user runs it: the report lines, the warnings and the errors.
#include <gtest/gtest.h>

#include "support/pattern_bytes.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

class NoDosCommand : public ::testing::Test {
protected:
    void SetUp() override {
        writeBytes(dir / "game.xex",
                   XexBuilder().segment(0x2000, patternBytes(1000, 1)).run(0x2345).bytes());
    }
    RunResult run(const std::vector<std::string>& arguments) {
        return runVorka(arguments, dir.path());
    }
    TempDir dir;
};

TEST_F(NoDosCommand, ReportsTheNewDisk) {
    const RunResult result = run({"game.atr", "-x", "game.xex"});
    EXPECT_EQ(result.out,
              "Created game.atr: NoDOS disk, 1012 bytes of XEX (2 segments) in 10 sectors after "
              "the boot sectors, 720 sectors total, run $2345\n"
              "Sectors 1-13 used, sectors 14-720 are free (-raw)\n"
              "Loader (3 boot sectors) works in $0700-$08FF and the stack page while loading, "
              "everything else is free\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(readBytes(dir / "game.atr").size(), 16u + 720 * 128);
}

TEST_F(NoDosCommand, QuietDiskOfItsOwnSizeWarnsAboutFloppyDrives) {
    const RunResult result = run({"small", "-x=quiet,sectors=12,30", "game.xex"});
    EXPECT_EQ(result.out,
              "Created small.atr: NoDOS disk, 1012 bytes of XEX (2 segments) in 9 sectors after "
              "the boot sectors, 12 sectors total, run $2345\n"
              "Sectors 1-11 used, sectors 12-12 are free (-raw)\n"
              "Loader (2 boot sectors) works in $3000-$30FF and the stack page while loading, "
              "everything else is free\n");
    EXPECT_EQ(result.err,
              "Warning: the disk has 12 sectors, no floppy drive has that: it works with SIO2PC, "
              "SDrive, FujiNet and in emulators\n");
    EXPECT_EQ(result.exitCode, 0);
}

TEST_F(NoDosCommand, ATooSmallDiskIsAnErrorAndNoFile) {
    const RunResult result = run({"game.atr", "-x=quiet,sectors=10", "game.xex"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: XEX is too big: 1012 bytes need 11 sectors, the disk has 10\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "game.atr"));
}

}  // namespace
}  // namespace atr::test
