// Our boot DOS of the Free DOS rows, booted in the Atari model: it runs the autorun files in
// the order of their digits, gives programs D: to read (and, in the RW builds, to write) files,
// sets the MEMLO that -n shows, and stops with a line on the screen instead of running a damaged
// file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>

#include "fs/dos2/dos2_fs.h"
#include "fs/factory.h"
#include "resources/test_read_file.h"
#include "resources/test_write_file.h"
#include "support/atari_model.h"
#include "support/dos2_check.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"
#include "support/xex_builder.h"
#include "templates/memlo.h"
#include "templates/template_catalogue.h"
#include "templates/template_images.h"

namespace atr::test {
namespace {

// The three addresses lie in separate pages, so the marks and the program counter tell which part
// ran.
constexpr std::uint16_t firstRun = 0x3000, firstInit = 0x3100, secondRun = 0x3200;
constexpr std::uint16_t marks = 0x0600;
// The tests find the program's status bytes from $4000 on, its code starts at $4010, and the data
// it reads lands at $4100.
constexpr std::uint16_t testProgram = 0x4000, testProgramStart = 0x4010,
                        testProgramContents = 0x4100;

// The pointers refer to rows of the catalogue, which has to outlive the list.
std::vector<const Template*> bootDosRows() {
    std::vector<const Template*> rows;
    for (const Template& row : templateCatalogue()) {
        if (row.boot == BootCode::BootDos) rows.push_back(&row);
    }
    return rows;
}

// The first program: INIT marks $0601, RUN copies that mark to $0602 (so INIT came first),
// marks $0600 and returns, so that the next autorun file loads.
Bytes firstProgram() {
    // Both pieces of code end in RTS ($60); without it the boot would not get on to the RUN
    // address or to the next file.
    return XexBuilder()
        .segment(firstInit, {0xA9, 0x22, 0x8D, 0x01, 0x06, 0x60})
        .init(firstInit)
        .segment(firstRun, {0xAD, 0x01, 0x06, 0x8D, 0x02, 0x06, 0xA9, 0x11, 0x8D, 0x00, 0x06, 0x60})
        .run(firstRun)
        .bytes();
}

Bytes secondProgram() {
    // A JMP to its own address, $3200, holds the machine there. The operand bytes have to follow
    // `secondRun` when that changes.
    return XexBuilder().segment(secondRun, {0x4C, 0x00, 0x32}).run(secondRun).bytes();
}

// An assembled test program as a binary file, run at its start.
template <std::size_t size>
Bytes testXex(const std::array<std::uint8_t, size>& program) {
    // The whole array is loaded as one segment, including the 16 bytes before the start address
    // that receive the results.
    return XexBuilder()
        .segment(testProgram, Bytes(program.begin(), program.end()))
        .run(testProgramStart)
        .bytes();
}

// The address of the test program's closing JMP to itself.
template <std::size_t size>
std::uint16_t waitAddress(const std::array<std::uint8_t, size>& program) {
    // Looks for $4C followed by the address of that very byte, low half first: at index $50 this
    // is 4C 50 40. Gives 0 when the program has no such jump.
    for (std::size_t i = 0; i + 2 < size; ++i) {
        const std::uint16_t at = static_cast<std::uint16_t>(testProgram + i);
        if (program[i] == 0x4C && program[i + 1] == (at & 0xFF) && program[i + 2] == at >> 8) {
            return at;
        }
    }
    return 0;
}

// The bytes run 3, 10, 17 and so on. As 7 is odd, they repeat only after 256, so data shifted by
// less than that does not compare equal.
Bytes contentsOf(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// Owns one disk image made from a template row. The file system is opened anew for each call, so
// changes made directly to sectors and changes made through files work on the same image.
class BootDosDisk {
public:
    explicit BootDosDisk(const Template& row) : image_(templateImage(row)) {}

    BootDosDisk& add(const std::string& name, const Bytes& contents) {
        // Returns the disk so that calls can be chained; files enter the directory in the order of
        // the calls.
        openFileSystem(image_)->writeFile("", name, contents, {});
        return *this;
    }
    DiskImage& image() { return image_; }
    DirEntry entry(const std::string& name) {
        for (const DirEntry& entry : openFileSystem(image_)->listDirectory(false)) {
            if (entry.fileName == name) return entry;
        }
        // A missing file fails the test without stopping it, and the caller goes on with an empty
        // entry.
        ADD_FAILURE() << "no " << name;
        return {};
    }
    // The directory entry's bytes of a root file.
    std::span<std::uint8_t> entryBytes(const std::string& name) {
        // The directory starts at sector 361 with eight entries of 16 bytes in each sector: entry
        // 9 is bytes 16 to 31 of sector 362. The span is writable, which the damage cases use to
        // change the disk itself.
        const DirEntry found = entry(name);
        const auto sector = image_.sector(361 + static_cast<std::uint32_t>(found.entryIndex) / 8);
        return sector.subspan(static_cast<std::size_t>(found.entryIndex % 8) * 16, 16);
    }

private:
    DiskImage image_;
};

// A boot that stops with a message never reaches the awaited address, so only the instruction
// limit ends the run.
ModelOptions quickToGiveUp() {
    ModelOptions options;
    options.instructionLimit = 3'000'000;
    return options;
}

// MEMLO is the operating system's word at $02E7, low byte first: $00 and $1F give $1F00.
std::uint16_t memloOf(const AtariModel& model) {
    return static_cast<std::uint16_t>(model.memory()[0x02E7] | model.memory()[0x02E8] << 8);
}

TEST(BootDos, EveryRowRunsItsAutorunFilesInOrderAndSetsTheMemloThatMinusNShows) {
    for (const Template* row : bootDosRows()) {
        SCOPED_TRACE(row->name);
        BootDosDisk disk(*row);
        // Written in the other order, so the directory order is not what decides.
        disk.add("SECOND.AR1", secondProgram()).add("FIRST.AR0", firstProgram());
        AtariModel model(disk.image());
        // Stopping at the second program's RUN address shows that the first one has returned; the
        // marks then show that its INIT and RUN parts ran, in that order.
        const BootOutcome outcome = model.bootDosUntil(secondRun);
        ASSERT_TRUE(outcome.reached) << outcome.failure;
        EXPECT_EQ(model.memory()[marks], 0x11);
        EXPECT_EQ(model.memory()[marks + 2], 0x22);
        // This value is worked out from the disk image alone, and has to agree with what the
        // booted DOS left in memory.
        const std::optional<MemloState> shown = recogniseMemlo(disk.image());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->memlo, memloOf(model));
        EXPECT_EQ(shown->buffers, -1);
    }
}

// As a user makes the disk: vorka new.atr -c=ROW -a SECOND.COM FIRST.COM -r FIRST.COM SECOND.COM
TEST(BootDos, ProgramsGivenAutorunNamesByMinusRRunInTheirOrder) {
    for (const char* name : {"freedosrw", "freedosr3ed", "freedos2rw8_360k"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        writeBytes(dir / "FIRST.COM", firstProgram());
        writeBytes(dir / "SECOND.COM", secondProgram());
        // -a names the files in the opposite order to -r, so the expected run order can come only
        // from -r.
        const RunResult run = runVorka({"new.atr", std::string("-c=") + name, "-a", "SECOND.COM",
                                        "FIRST.COM", "-r", "FIRST.COM", "SECOND.COM"},
                                       dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        DiskImage image;
        image.loadFile(dir / "new.atr");
        AtariModel model(image);
        const BootOutcome outcome = model.bootDosUntil(secondRun);
        ASSERT_TRUE(outcome.reached) << outcome.failure;
        EXPECT_EQ(model.memory()[marks], 0x11);
        EXPECT_EQ(model.memory()[marks + 2], 0x22);
    }
}

TEST(BootDos, AProgramReadsItsDataFileThroughD) {
    // With 125 data bytes in a 128-byte sector this takes five sectors, with 253 in a 256-byte one
    // three.
    const Bytes data = contentsOf(600);  // several sectors of either size
    for (const char* name : {"freedosr", "freedosrw8ed", "freedos2r3_360k", "freedos2rw_720k"}) {
        SCOPED_TRACE(name);
        BootDosDisk disk(*findTemplate(name));
        disk.add("DATA.TXT", data).add("READ.AR0", testXex(resources::test_read_file0));
        AtariModel model(disk.image());
        // The results are complete only when the program has reached its closing loop.
        const BootOutcome outcome = model.bootDosUntil(waitAddress(resources::test_read_file0));
        ASSERT_TRUE(outcome.reached) << outcome.failure;
        const Memory& m = model.memory();
        EXPECT_EQ(m[testProgram], 1);        // OPEN
        EXPECT_EQ(m[testProgram + 1], 136);  // GET BYTES: the end of the file
        // The count is a word, low byte first: 600 is $0258, so $58 and then $02.
        EXPECT_EQ(m[testProgram + 2] | m[testProgram + 3] << 8, 600);
        EXPECT_EQ(m[testProgram + 4], 1);  // CLOSE
        EXPECT_TRUE(std::equal(data.begin(), data.end(), m.begin() + testProgramContents));
    }
}

TEST(BootDos, ReadWriteRowsWriteFilesThatTheEngineReadsBack) {
    // Nothing passes these bytes to the test program, which produces them itself; a change to the
    // length or the formula has to be made there too.
    const Bytes written = contentsOf(700);
    for (const char* name :
         {"freedosrw", "freedosrw3ed", "freedos2rw8_180k", "freedos2rw_720k", "freedosrw8edhs"}) {
        for (const bool replacing : {false, true}) {
            SCOPED_TRACE(std::string(name) + (replacing ? " replacing" : ""));
            BootDosDisk disk(*findTemplate(name));
            // The old file begins with the same 700 bytes, so the length is what shows the
            // replacement.
            if (replacing) disk.add("OUT.DAT", contentsOf(3000));
            disk.add("WRITE.AR0", testXex(resources::test_write_file0));
            AtariModel model(disk.image());
            const BootOutcome outcome =
                model.bootDosUntil(waitAddress(resources::test_write_file0));
            ASSERT_TRUE(outcome.reached) << outcome.failure;
            const Memory& m = model.memory();
            EXPECT_EQ(m[testProgram], 1);
            EXPECT_EQ(m[testProgram + 1], 1);
            EXPECT_EQ(m[testProgram + 2], 1);
            // The file is looked for on the disk as the model left it, through our own file system
            // code and not through the DOS that wrote it.
            DiskImage after = model.writtenDisk();
            const auto fs = openFileSystem(after);
            const auto entries = fs->listDirectory(false);
            const auto out = std::find_if(entries.begin(), entries.end(), [](const DirEntry& e) {
                return e.fileName == "OUT.DAT";
            });
            ASSERT_NE(out, entries.end());
            EXPECT_EQ(fs->readFile(*out), written);
            // Correct contents alone would not show a wrong free map or sector count, so the
            // structure is checked too; an empty list means no complaints. The cast to a reference
            // throws if the disk opens as another file system.
            EXPECT_EQ(
                checkDos2(dynamic_cast<const Dos2Fs&>(*fs), bootSectorsOf(*findTemplate(name))),
                std::vector<std::string>{});
        }
    }
}

TEST(BootDos, ReadOnlyRowsRefuseToWriteAndChangeNothing) {
    BootDosDisk disk(*findTemplate("freedos2r8_360k"));
    disk.add("WRITE.AR0", testXex(resources::test_write_file0));
    AtariModel model(disk.image());
    const BootOutcome outcome = model.bootDosUntil(waitAddress(resources::test_write_file0));
    ASSERT_TRUE(outcome.reached) << outcome.failure;
    EXPECT_EQ(model.memory()[testProgram], 146);  // function not implemented
    // The whole image is compared, so a change to the directory or the free map would show as well
    // as one to file data.
    EXPECT_EQ(model.writtenDisk().data, disk.image().data);
}

TEST(BootDos, ADamagedAutorunFileStopsWithALineOnTheScreenAndRunsNothing) {
    const std::string damaged = "autorun file is damaged";
    const struct {
        const char* name;
        const char* row;
        std::function<void(BootDosDisk&)> damage;
        std::string line;
    } cases[] = {
        {"a link of another file", "freedosrw",
         [](BootDosDisk& disk) {
             const auto first = disk.image().sector(disk.entry("FIRST.AR0").firstSector);
             // The upper six bits of byte 125 hold the file number and the lower two belong to the
             // link, so flipping $04 changes the number and leaves the link as it was.
             first[125] ^= 0x04;  // file number 1 where it is 0
         },
         damaged},
        {"more sectors than the entry counts", "freedos2r_180k",
         [](BootDosDisk& disk) { disk.entryBytes("FIRST.AR0")[1] = 0; }, damaged},
        {"a first sector beyond the disk", "freedosr8ed",
         [](BootDosDisk& disk) {
             // Bytes 3 and 4 hold the first sector, low byte first, which becomes $0FFF, or 4095.
             disk.entryBytes("FIRST.AR0")[3] = 0xFF;
             disk.entryBytes("FIRST.AR0")[4] = 0x0F;
         },
         damaged},
        {"a segment cut short", "freedos2rw3_720k",
         [](BootDosDisk& disk) {
             Bytes cut = firstProgram();
             // The $FFFF header and the two addresses take six bytes, which leaves four of the six
             // bytes of INIT code.
             cut.resize(10);  // inside the INIT segment
             disk.add("FIRST.AR0", cut);
         },
         damaged},
        {"no binary file", "freedosrw3",
         [](BootDosDisk& disk) {
             disk.add("FIRST.AR0", {'H', 'E', 'L', 'L', 'O'});
         },
         "autorun file is no program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BootDosDisk disk(*findTemplate(c.row));
        disk.add("FIRST.AR0", firstProgram());
        // The damage comes after the intact file is written, since most cases change sectors or
        // entries that have to exist.
        c.damage(disk);
        AtariModel model(disk.image(), quickToGiveUp());
        const BootOutcome outcome = model.bootDosUntil(firstRun);
        EXPECT_FALSE(outcome.reached);
        EXPECT_EQ(outcome.failure, "instruction limit reached");
        EXPECT_TRUE(model.screenShows(c.line)) << model.screenRow(0);
        // INIT code runs before the RUN address is reached, so not reaching `firstRun` does not
        // prove that nothing ran; $0601 would hold $22.
        EXPECT_EQ(model.memory()[marks + 1], 0) << "the INIT segment ran";
    }
}

}  // namespace
}  // namespace atr::test
