// -check and -fix through the binary: a table of damaged disks, each fault named by -check;
// -fix repairs the free map and counters, leaves the rest, and a second -check finds just that.
#include <nlohmann/json.hpp>

#include "fs/dos2/dos2_layout.h"
#include "image/bytes.h"
#include "support/dos2_check.h"
#include "support/dos4_builder.h"
#include "support/dosxe_builder.h"
#include "support/image_run.h"
#include "support/pattern_bytes.h"
#include "support/sparta_builder.h"
#include "support/sparta_check.h"

namespace atr::test {
namespace {

// One row of the damage table. The test calls apply on a fresh in-memory disk, saves the result,
// and looks for the returned lines in what -check prints, so they must match the program's wording
// to the letter. A new row also has to work on all three DOS variants the test loops over.
struct Damage {
    const char* name;
    // Damages the disk; returns the lines -check prints for it.
    std::vector<std::string> (*apply)(Dos2Builder& disk);
    // True when mending the free map and the counter clears the fault, so -fix must exit with 0.
    // When false, apply must return the exact list, in order, that a check after -fix still
    // prints.
    bool repairable;
};

std::vector<std::string> lostSector(Dos2Builder& disk) {
    dos2SetFree(disk.image(), disk.variant(), 500, false);
    // Clearing the bit alone would also leave the counter one too high. Recounting keeps the lost
    // sector the single fault, which the JSON test relies on when it expects one finding.
    dos2RecountFree(disk.image(), disk.variant());
    return {"sector 500 is marked used but nothing owns it"};
}

std::vector<std::string> ownedButFree(Dos2Builder& disk) {
    // Index 1 needs a file of at least two sectors. A.COM has five: 600 bytes at 125 data bytes a
    // sector.
    const std::uint32_t s = disk.sectorsOf("A.COM")[1];
    dos2SetFree(disk.image(), disk.variant(), s, true);
    dos2RecountFree(disk.image(), disk.variant());
    return {"sector " + std::to_string(s) + " is marked free but belongs to A.COM"};
}

std::vector<std::string> wrongCounter(Dos2Builder& disk) {
    std::uint8_t* vtoc = disk.sector(dos2::vtocSector).data();
    // Read before the change and taken as the true count, so the disk's counter must still agree
    // with its map here. With 700 free sectors the field becomes 707 and the line names both
    // numbers.
    const std::uint32_t counted = le16(vtoc + dos2::vtocFree);
    putLe16(vtoc + dos2::vtocFree, counted + 7);
    return {"the VTOC free counter says " + std::to_string(counted + 7) +
            " free sectors, the map " + std::to_string(counted)};
}

// B.COM's entry names A.COM's chain: both own it, and B.COM's own sectors are lost.
std::vector<std::string> crossLinked(Dos2Builder& disk) {
    const std::uint8_t* a = disk.entry("A.COM");
    std::uint8_t* b = disk.entry("B.COM");
    // Bytes 1-4 hold the sector count and the first sector, low byte first. Copying both keeps
    // B.COM's count in step with the chain it now points to; its flag byte and name stay its own.
    std::copy(a + 1, a + 5, b + 1);
    std::vector<std::string> lines;
    // B.COM's own sectors, now lost, are left out of the result. The first check may print more
    // than these lines, and -fix frees the lost sectors, so the second check finds just the shared
    // ones. The order is that of the chain and is compared too.
    for (const std::uint32_t s : disk.sectorsOf("A.COM"))
        lines.push_back("sector " + std::to_string(s) + " is used by both A.COM and B.COM");
    return lines;
}

class CheckRun : public ImageRunTest {
protected:
    // At 125 data bytes a sector A.COM takes five sectors and B.COM three, enough for the damages
    // that need a second or a last sector.
    static Dos2Builder twoFiles(Dos2Variant variant) {
        Dos2Builder disk(variant);
        disk.addFile("A.COM", patternBytes(600, 1));
        disk.addFile("B.COM", patternBytes(300, 2));
        return disk;
    }
    // The -check lines of the problems, without the summary; the exit code with them.
    std::vector<std::string> checkLines(int& exitCode, const std::string& name = "a.atr") {
        const RunResult result = run({name, "-check"});
        EXPECT_EQ(result.err, "");
        exitCode = result.exitCode;
        std::vector<std::string> lines;
        std::size_t from = 0;
        // Cuts the output at each newline; text after the last newline would be dropped. The
        // output "x\n1 problem found\n" gives "x" and "1 problem found".
        for (std::size_t end; (end = result.out.find('\n', from)) != std::string::npos;
             from = end + 1) {
            lines.push_back(result.out.substr(from, end - from));
        }
        // The last line is the summary, so a sound disk, which prints nothing else, gives an empty
        // list. The guard is for a run with no output at all, where pop_back on an empty vector
        // would be undefined.
        if (!lines.empty()) lines.pop_back();
        return lines;
    }
};

TEST_F(CheckRun, Dos2CheckNamesEachFaultAndFixRepairsTheMap) {
    const Damage damages[] = {{"lost", lostSector, true},
                              {"owned but free", ownedButFree, true},
                              {"counter", wrongCounter, true},
                              {"cross-linked", crossLinked, false}};
    for (const Dos2Variant variant : {Dos2Variant::Dos2, Dos2Variant::Dos25, Dos2Variant::MyDos}) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(damage.name) + " " +
                         std::to_string(static_cast<int>(variant)));
            // Built anew for each pair of variant and damage, so that one fault can't carry over
            // into the next case.
            Dos2Builder disk = twoFiles(variant);
            const std::vector<std::string> expected = damage.apply(disk);
            save(disk);
            int exitCode = 0;
            const std::vector<std::string> found = checkLines(exitCode);
            EXPECT_EQ(exitCode, 1);
            // Looks for the expected lines without comparing the whole list, because the
            // cross-linked disk also reports the sectors that B.COM lost.
            for (const std::string& line : expected)
                EXPECT_NE(std::find(found.begin(), found.end(), line), found.end()) << line;

            const RunResult fixed = run({"a.atr", "-fix"});
            // Holds for the cross-linked disk as well: the shared sectors stay, but the lost ones
            // are still there to be freed.
            EXPECT_NE(fixed.out.find("fixed: "), std::string::npos) << fixed.out;
            EXPECT_EQ(fixed.exitCode, damage.repairable ? 0 : 1) << fixed.out;
            const std::vector<std::string> after = checkLines(exitCode);
            EXPECT_EQ(exitCode, damage.repairable ? 0 : 1);
            if (damage.repairable) {
                EXPECT_EQ(after, std::vector<std::string>{}) << fixed.out;
                EXPECT_EQ(problems(), std::vector<std::string>{});
                continue;
            }
            // What -fix said it left is all that a second check finds.
            EXPECT_EQ(after, expected);
            // The prefix and the newline make the match cover a whole output line, so a longer
            // message that merely begins the same way would not pass.
            for (const std::string& line : expected)
                EXPECT_NE(fixed.out.find("left: " + line + "\n"), std::string::npos) << fixed.out;
        }
    }
}

TEST_F(CheckRun, ASoundDiskPassesAndFixChangesNothing) {
    save(twoFiles(Dos2Variant::Dos2));
    const Bytes before = imageBytes();
    const RunResult checked = run({"a.atr", "-check"});
    EXPECT_EQ(checked.out, "no problems found\n");
    EXPECT_EQ(checked.exitCode, 0);
    const RunResult fixed = run({"a.atr", "-fix"});
    EXPECT_EQ(fixed.out, "0 repairs, 0 problems left\n");
    // Compares the whole file, so -fix may not alter a single byte of a sound disk, not even in
    // the free map or the counter.
    EXPECT_EQ(imageBytes(), before);
}

// A broken chain may lead to the lost sectors: they are reported and kept.
TEST_F(CheckRun, LostSectorsStayWhileAChainIsBroken) {
    Dos2Builder disk = twoFiles(Dos2Variant::Dos2);
    // The returned line is dropped because the expected text is spelled out below with its "left:
    // " prefix.
    lostSector(disk);
    const std::uint32_t last = disk.sectorsOf("A.COM").back();
    // The link fills the last three bytes of a 128-byte sector. The low two bits of the first are
    // the high bits of the next sector's number and the second is its low byte, so 3 * 256 + 255
    // gives 1023. The mask 0xFC keeps the file number in the upper six bits, so the link is wrong
    // in its target alone.
    std::uint8_t* link = disk.sector(last).data() + 125;
    link[0] = static_cast<std::uint8_t>((link[0] & 0xFC) | 0x03);  // sector 1023 and beyond
    link[1] = 0xFF;
    save(disk);
    const RunResult fixed = run({"a.atr", "-fix"});
    EXPECT_EQ(fixed.exitCode, 1);
    EXPECT_NE(fixed.out.find("left: sector 500 is marked used but nothing owns it\n"),
              std::string::npos)
        << fixed.out;
    EXPECT_NE(fixed.out.find("left: A.COM has a chain that leaves the disk\n"), std::string::npos)
        << fixed.out;
}

TEST_F(CheckRun, SpartaCheckAndFix) {
    SpartaBuilder disk(128, 720);
    disk.addFile("A.COM", patternBytes(900, 3));
    // 900 bytes fill eight sectors of 128 bytes, so index 2 lies inside the file.
    const std::uint32_t owned = disk.dataSectors("A.COM")[2];
    // One sector is set free and another is taken, so the number of free sectors stays the same
    // and the two expected lines are about the map alone.
    disk.setFree(owned, true);
    disk.setFree(600, false);
    writeBytes(dir / "s.atr", disk.atrBytes());
    int exitCode = 0;
    const std::vector<std::string> found = checkLines(exitCode, "s.atr");
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(found, (std::vector<std::string>{
                         "sector 600 is marked used but nothing owns it",
                         "sector " + std::to_string(owned) + " is marked free but belongs to A.COM",
                     }));
    const RunResult fixed = run({"s.atr", "-fix"});
    EXPECT_EQ(fixed.exitCode, 0) << fixed.out;
    EXPECT_EQ(checkLines(exitCode, "s.atr"), std::vector<std::string>{});
    // Loads the file again, since -fix ran in another process, and has the test's own checker
    // confirm what the binary says of its repair.
    DiskImage image;
    image.loadFile(dir / "s.atr");
    EXPECT_EQ(checkSpartaDisk(image), std::vector<std::string>{});
}

TEST_F(CheckRun, JsonCheckParsesWithItsFindings) {
    Dos2Builder disk = twoFiles(Dos2Variant::Dos2);
    lostSector(disk);
    save(disk);
    const RunResult result = run({"a.atr", "-json", "-check"});
    EXPECT_EQ(result.exitCode, 1);
    // parse throws on text that is not a single JSON document, so a summary line printed beside it
    // would fail the test.
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document["command"], "-check");
    // Must be an ASSERT: reading element 0 of an empty const array is undefined in this library.
    ASSERT_EQ(document["findings"].size(), 1u);
    EXPECT_EQ(document["findings"][0]["kind"], "lost-sector");
    EXPECT_EQ(document["findings"][0]["place"], "sector 500");
}

}  // namespace
}  // namespace atr::test

namespace atr::test {
namespace {

// Engines that only read check their own structures, and refuse -fix before printing anything.
TEST_F(CheckRun, ReadOnlyEnginesCheckTheirStructuresAndRefuseFix) {
    Dos4Builder dos4(128, 720, 6, 66, 1);
    dos4.addFile("GOOD", "BIN", patternBytes(900, 1));
    dos4.addEntry("BAD", "BIN", 0x42, 250, 10);  // a cluster past the end of the disk
    DosXeBuilder dosXe(256, 720);
    dosXe.addFile(DosXeBuilder::rootCluster, "A", "", patternBytes(600, 1));  // map 6, data 7-9
    dosXe.setFree(8, true);
    // Raises the stored counter by one to go with the cluster just set free. Without this the
    // counter would be a second problem, and the test expects one.
    dosXe.setFreeCounter(le16(dosXe.cluster(4).data() + 4) + 1);
    struct Disk {
        std::string name;
        Bytes bytes;
        std::string problem;
        std::string kind;
        std::string place;
        std::string dos;
    };
    const Disk disks[] = {
        {"d.atr", dos4.image().toBytes(), "BAD.BIN points to cluster 250, off the disk", "damaged",
         "BAD.BIN", "Atari DOS 4"},
        {"x.atr", dosXe.image().toBytes(), "cluster 8 is marked free but belongs to A",
         "owned-but-free", "cluster 8", "Atari DOS XE"},
    };
    for (const Disk& disk : disks) {
        SCOPED_TRACE(disk.dos);
        writeBytes(dir / disk.name, disk.bytes);
        const RunResult checked = run({disk.name, "-check"});
        // Compares the whole output, so one extra finding fails, as does a plural in the summary.
        EXPECT_EQ(checked.out, disk.problem + "\n1 problem found\n");
        EXPECT_EQ(checked.exitCode, 1);
        const RunResult json = run({disk.name, "-json", "-check"});
        EXPECT_EQ(json.exitCode, 1);
        const nlohmann::json findings = nlohmann::json::parse(json.out)["findings"];
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0]["kind"], disk.kind);
        EXPECT_EQ(findings[0]["place"], disk.place);
        // A problem, not a note: notes are counted apart in the summary.
        EXPECT_EQ(findings[0]["note"], false);
        const RunResult fixed = run({disk.name, "-fix"});
        EXPECT_EQ(fixed.out, "");
        EXPECT_EQ(fixed.err, "Error: " + disk.dos + " disks are read-only\n");
        EXPECT_EQ(fixed.exitCode, 1);
        EXPECT_EQ(imageBytes(disk.name), disk.bytes);
    }
}

// The DOS XE templates are formatted by this tool: they check clean.
TEST_F(CheckRun, DosXeTemplatesCheckClean) {
    for (const std::string name : {"dosxe", "dosxe360k"}) {
        const std::string file = name + ".atr";
        // -c refuses a file that exists, so the two templates need different file names. Stops
        // here on failure, as there would be no image to check.
        ASSERT_EQ(run({file, "-c=" + name}).exitCode, 0) << name;
        const RunResult checked = run({file, "-check"});
        EXPECT_EQ(checked.out, "no problems found\n") << name;
        EXPECT_EQ(checked.exitCode, 0) << name;
    }
}

}  // namespace
}  // namespace atr::test
