// The front end on a SpartaDOS disk: dates in the listing and on extracted files, and changes
// that leave the disk consistent.
#include <gtest/gtest.h>

#include "image/disk_image.h"
#include "platform/host_files.h"
#include "support/host_text.h"
#include "support/pattern_bytes.h"
#include "support/run_vorka.h"
#include "support/sparta_builder.h"
#include "support/sparta_check.h"
#include "support/temp_dir.h"

namespace atr::test {
namespace {

// The 30 seconds do not show in the listing, which stops at minutes, but they must survive
// extraction.
const fileTime editTime{1994, 3, 7, 9, 5, 30};

class SpartaRun : public ::testing::Test {
protected:
    void SetUp() override {
        SpartaBuilder disk(128, 720);
        disk.volumeName("GAMES");
        // The directory is added before the file that goes into it.
        disk.addDirectory("TOOLS", {1993, 12, 24, 18, 0, 0});
        disk.addFile("TOOLS\\EDIT.COM", patternBytes(1000), editTime);
        // No date is given for this file, so that the listing also has to cope with an entry
        // without one.
        disk.addFile("A.TXT", patternBytes(10));
        writeBytes(dir / "s.atr", disk.atrBytes());
    }
    RunResult run(const std::vector<std::string>& arguments) {
        return runVorka(arguments, dir.path());
    }
    TempDir dir;
};

TEST_F(SpartaRun, ListingShowsVolumeAndDates) {
    const RunResult result = run({"s.atr", "-l"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(", volume GAMES\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("D---     <DIR>"), std::string::npos);
    EXPECT_NE(result.out.find("1993-12-24 18:00  TOOLS\\\n"), std::string::npos) << result.out;
    // The 9 sectors are 8 of data, as 1000 bytes need 8 * 128 = 1024, and one sector map, which
    // SpartaDOS keeps for each file.
    EXPECT_NE(result.out.find("     1000     9  1994-03-07 09:05  TOOLS\\EDIT.COM\n"),
              std::string::npos)
        << result.out;
    // The run of spaces covers the date column, which stays blank for the undated file.
    EXPECT_NE(result.out.find("                    A.TXT\n"), std::string::npos) << result.out;
}

TEST_F(SpartaRun, ExtractedFilesKeepTheirDates) {
    // Naming a directory extracts what is in it, and the directory's own name is kept in the path
    // below the -o target.
    const RunResult result = run({"s.atr", "-o=out", "-e", "TOOLS"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "extract TOOLS\\EDIT.COM -> " + hostText("out/TOOLS/EDIT.COM") + " (1000 bytes)\n");
    EXPECT_EQ(readBytes(dir / "out" / "TOOLS" / "EDIT.COM"), patternBytes(1000));
    // The comparison covers the seconds too, so a time rounded to the minute would fail here.
    EXPECT_EQ(host::lastWriteTime(dir / "out" / "TOOLS" / "EDIT.COM"), editTime);
}

TEST_F(SpartaRun, ChangesKeepTheDiskConsistent) {
    writeBytes(dir / "new.bin", patternBytes(5000));
    // One command line carries four changes, and the output below reports them in the order given.
    // -k has to create DEMO on the way to DEMO\SUB, and -d has to remove TOOLS although it still
    // holds EDIT.COM.
    const RunResult result =
        run({"s.atr", "-a", "new.bin", "-m", "A.TXT", "B.TXT", "-k", "DEMO\\SUB", "-d", "TOOLS"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "add new.bin -> NEW.BIN (5000 bytes)\n"
              "rename A.TXT -> B.TXT\n"
              "mkdir DEMO\\SUB\n"
              "delete TOOLS\\\n");
    // The image is loaded again from the file, so the checks see what the program really wrote.
    DiskImage image;
    image.loadFile(dir / "s.atr");
    // The checker returns a list of problems, and an empty list means the disk is consistent.
    EXPECT_EQ(checkSpartaDisk(image), std::vector<std::string>{});
    std::vector<std::string> paths;
    for (const SpartaFileRecord& file : readSpartaFiles(image))
        paths.push_back(file.path);
    // The list is compared as a whole, so a leftover TOOLS or EDIT.COM entry, or a missing DEMO
    // parent, fails as well as a wrong order.
    EXPECT_EQ(paths, (std::vector<std::string>{"B.TXT", "NEW.BIN", "DEMO", "DEMO\\SUB"}));
}

}  // namespace
}  // namespace atr::test
