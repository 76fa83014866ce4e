// NoDOS disks booted in the Atari model: the loaders must bring every segment into memory, call
// each INIT routine as its segment arrives and reach the program's RUN address.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "nodos/loader_resource.h"
#include "nodos/nodos_boot_fixture.h"
#include "nodos/nodos_disk_fixture.h"
#include "nodos/xex.h"
#include "platform/console.h"
#include "support/atari_model.h"
#include "support/pattern_bytes.h"
#include "support/run_vorka.h"
#include "support/xex_builder.h"
#include "support/zx02_inputs.h"

namespace atr::test {
namespace {

// Neither loading text nor border flicker; these settings select loader 274, or 275 when packed.
NoDosOptions quiet() {
    NoDosOptions options;
    options.showLoading = false;
    options.flash = false;
    return options;
}

// INIT routines at $2800:
//   $2800 RTS
//   $2810 pushes 120 bytes and pulls them again (deep into $0100-$017F)
//   $2820 clears $4000-$41FF, where the tests ask for the loader
const Bytes initRoutines = {
    0x60, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0,  // $2800
    0xA2, 0x78, 0x48, 0xCA, 0xD0, 0xFC, 0xA2, 0x78, 0x68, 0xCA, 0xD0, 0xFC, 0x60,           // $2810
    0,    0,    0,                                                                          //
    0xA9, 0x00, 0xAA, 0x9D, 0x00, 0x40, 0x9D, 0x00, 0x41, 0xE8, 0xD0, 0xF7, 0x60,           // $2820
};

// The routines come first because each later INIT jumps into them. Three calls are expected,
// $2810, $2820 and $2800 in that order, and the program ends in a JMP to itself at $2000.
Bytes programWithInits() {
    return XexBuilder()
        .segment(0x2800, initRoutines)
        .segment(0x3000, patternBytes(700, 1))
        .init(0x2810)
        .segment(0x3400, patternBytes(300, 2))
        .marker()
        .init(0x2820)
        .segment(0x3600, patternBytes(500, 3))
        .init(0x0080)  // in zero page: never called
        .segment(0x3900, patternBytes(200, 4))
        .init(0x2800)
        .segment(0x2000, {0x4C, 0x00, 0x20})
        .run(0x2000)
        .bytes();
}

// Searches the log of disk reads for sector 1 going to the loader's own page. The initial boot
// does not count as such a read, as the test of an untouched loader relies on.
bool rereadBootSectors(const AtariModel& model, const NoDosReport& report) {
    for (const SioRequest& request : model.sioRequests()) {
        if (request.sector == 1 && request.buffer == report.loaderPage * 256) return true;
    }
    return false;
}

TEST(NoDosBoot, InitRoutinesThatUseTheStackAndOverwriteTheLoaderCannotDisturbTheLoad) {
    for (bool showLoading : {false, true}) {
        SCOPED_TRACE(showLoading ? "loader 245" : "loader 274");
        NoDosOptions options;
        options.showLoading = showLoading;
        // The routine at $2820 clears $4000-$41FF, so the loader is wiped in the middle of the
        // load and has to come back from the disk.
        options.loaderPage = 0x40;
        const BootResult boot = buildAndBoot(programWithInits(), options);
        EXPECT_TRUE(rereadBootSectors(*boot.model, boot.disk.report));
        // Stops here when the list is empty, since the next line reads its first entry.
        ASSERT_FALSE(boot.disk.report.warnings.empty());
        EXPECT_EQ(boot.disk.report.warnings[0].substr(0, 53),
                  "an INIT routine uses the area of the NoDOS loader $40");
    }
}

TEST(NoDosBoot, AnUntouchedLoaderIsNotReadAgain) {
    // The INIT routine is a single RTS and leaves the loader's area alone. There is no RUN vector,
    // so the boot ends at $3000, the start of the first segment.
    const BootResult boot = buildAndBoot(XexBuilder()
                                             .segment(0x3000, patternBytes(900, 5))
                                             .segment(0x2800, {0x60})
                                             .init(0x2800)
                                             .bytes(),
                                         quiet());
    EXPECT_FALSE(rereadBootSectors(*boot.model, boot.disk.report));
}

TEST(NoDosBoot, LoadingTextSpinnerAndFullProgressBarAreOnTheScreen) {
    const BootResult boot =
        buildAndBoot(XexBuilder().segment(0x3000, patternBytes(6000, 6)).run(0x3000).bytes(), {});
    const AtariModel& model = *boot.model;
    EXPECT_EQ(model.screenAddress(), 0xBC40);  // the $0600 routine reopened the editor at $C000
    const std::string row12 = model.screenRow(12);
    EXPECT_EQ(row12.substr(15, 8), "Loading ");
    // The spinner is in column 23, right behind the eight characters of "Loading " from column 15.
    // Whichever of its four shapes was drawn last is accepted.
    EXPECT_NE(std::string("/-\\|").find(row12[23]), std::string::npos) << row12;
    // 22 columns: two brackets and 20 dots. The 6000 bytes are enough to fill the bar.
    EXPECT_EQ(model.screenRow(14).substr(9, 22), "[" + std::string(20, '.') + "]");
    EXPECT_NE(model.memory()[0xD01A], 0);  // the border flickered
    ASSERT_GE(model.cioRequests().size(), 2u);
    EXPECT_EQ(model.cioRequests()[0].text, "E:");
    EXPECT_EQ(model.cioRequests()[1].text.substr(0, 9), "Loading /");
}

TEST(NoDosBoot, TheLoadingPictureStaysWithItsSpinnerAndAFullBar) {
    // The vertical line at column 11 of row 1 marks the spinner's place, and the brackets in row 3
    // mark a bar of 30 places.
    const std::string picture = "\n  Loading  \xE2\x94\x82\n\n  [" + std::string(30, ' ') + "]";
    const Bytes xex = XexBuilder().segment(0x3000, patternBytes(6000, 6)).run(0x3000).bytes();
    const BuiltDisk disk =
        buildDisk(DiskFiles{{{"game.xex", xex}}, "", Bytes(picture.begin(), picture.end())});
    // The disk comes from DiskFiles with a picture, so the test runs the model itself instead of
    // calling buildAndBoot, and repeats the check of the segments below.
    AtariModel model(disk.image);
    const BootOutcome outcome = model.bootUntil(0x3000);
    ASSERT_TRUE(outcome.reached) << outcome.failure;
    // Two segments: the data and the RUN vector.
    EXPECT_TRUE(segmentsInMemory(parseXex(xex, "game"), 2, model.memory()));
    EXPECT_EQ(model.screenRow(1).substr(0, 11), "  Loading  ");
    EXPECT_NE(std::string("/-\\|").find(model.screenRow(1)[11]), std::string::npos);
    // The bar has the 30 places of the picture, not the 20 of the built-in loading screen.
    EXPECT_EQ(model.screenRow(3).substr(2, 32), "[" + std::string(30, '.') + "]");
}

TEST(NoDosBoot, QuietDisksShowNothingAndKeepTheBorder) {
    const BootResult boot =
        buildAndBoot(XexBuilder().segment(0x3000, patternBytes(3000, 7)).bytes(), quiet());
    EXPECT_EQ(boot.model->memory()[0xD01A], 0);
    EXPECT_EQ(boot.model->cioRequests().size(), 1u);  // only the editor reopened at $0600
}

TEST(NoDosBoot, OldOperatingSystemsKeepBasicAndTheEditor) {
    ModelOptions old;
    old.xlOperatingSystem = false;
    const BootResult boot =
        buildAndBoot(XexBuilder().segment(0x3000, patternBytes(500, 8)).bytes(), {}, old);
    // RAMTOP still says $A0 pages, so BASIC at $A000 has not been switched off.
    EXPECT_EQ(boot.model->memory()[0x6A], 0xA0);
    EXPECT_EQ(boot.model->screenRow(12).substr(15, 7), "Loading");
}

TEST(NoDosBoot, ProgramsLoadingIntoTheScreenKeepTheirBytes) {
    ModelOptions basicOn400;
    basicOn400.xlOperatingSystem = false;
    // The text screen is the 960 bytes below the top of free memory: $BC40-$BFFF, or $9C40-$9FFF
    // when BASIC takes the 8 KB above.
    const struct {
        std::uint16_t screen;
        ModelOptions model;
    } machines[] = {{0xBC40, {}}, {0x9C40, basicOn400}};
    for (const auto& machine : machines) {
        // The screen is filled first and 4000 more bytes follow, so a spinner or bar drawn during
        // the second segment would damage the first. The segment check in boot() would then fail.
        const Bytes xex = XexBuilder()
                              .segment(machine.screen, patternBytes(960, 10))
                              .segment(0x3000, patternBytes(4000, 11))
                              .run(0x3000)
                              .bytes();
        const BootResult boot = buildAndBoot(xex, {}, machine.model);
        EXPECT_EQ(boot.model->screenAddress(), machine.screen);
        EXPECT_FALSE(boot.disk.report.spinnerShown);
        EXPECT_FALSE(boot.disk.report.progressShown);
        ASSERT_EQ(boot.disk.report.warnings.size(), 1u);
        // 27 characters of text and 10 of address range make 37, for example $BC40-$BFFF. The rest
        // of the message is not compared.
        EXPECT_EQ(boot.disk.report.warnings[0].substr(0, 37),
                  "the program loads data to $" +
                      formatText("%04X-$%04X", machine.screen, machine.screen + 959));
    }
}

TEST(NoDosBoot, ABrokenDiskEndsInAColdStart) {
    BuiltDisk disk =
        buildDisk(XexBuilder().segment(0x3000, patternBytes(3000, 9)).bytes(), quiet());
    // Shortened after the build, so the loader and the start of the stream are still readable and
    // the failure comes in the middle of the 3000-byte segment.
    disk.image.sectorCount = disk.report.lastUsedSector - 5;  // the drive ends too early
    AtariModel model(disk.image);
    const BootOutcome outcome = model.bootUntil(0x3000);
    EXPECT_FALSE(outcome.reached);
    EXPECT_EQ(outcome.failure.substr(0, 10), "cold start");
}

TEST(NoDosBoot, RealProgramsReachTheirRunAddressWithEverySegmentLoaded) {
    const std::filesystem::path folder = corpusDirectory() / "xex";
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << "corpus not available";
    for (const char* name : {"atari800_pv.xex", "air_defense_v18.xex", "mads_char_sprites.xex",
                             "fujinet_netcat_asm.xex"}) {
        const Bytes xex = readBytes(folder / name);
        for (bool showLoading : {true, false}) {
            SCOPED_TRACE(std::string(name) + (showLoading ? " loading" : " quiet"));
            NoDosOptions options;
            options.showLoading = showLoading;
            // The result is not needed: the checks are inside boot(), and the INIT routines really
            // run here.
            buildAndBoot(xex, options);
        }
    }
}

class PackedRealProgram : public ::testing::TestWithParam<std::string> {};

// Their INIT routines are skipped: many need more of the machine than the model has.
TEST_P(PackedRealProgram, LoadsEverySegmentAndReachesItsRunAddress) {
    const Bytes xex = readBytes(corpusDirectory() / "xex" / GetParam());
    // Files the builder refuses with default options are skipped, not failed, because the folder
    // may hold anything.
    if (!buildError(xex, {}).empty()) GTEST_SKIP() << "not a program the builder takes";
    for (bool showLoading : {false, true}) {
        SCOPED_TRACE(showLoading ? "loader 246" : "loader 275");
        BuiltDisk disk = buildDisk(xex, packedOptions(showLoading));
        EXPECT_EQ(disk.report.bootSectors, showLoading ? 5u : 4u);
        // The last argument makes INIT routines return at once, and the boot ends at the loader's
        // jump through RUNAD.
        boot(std::move(disk), xex, {}, true);
    }
}

// One test for each file in the folder. googletest accepts just letters, digits and underscores in
// test names, so file names have to be converted.
INSTANTIATE_TEST_SUITE_P(Corpus, PackedRealProgram,
                         ::testing::ValuesIn(fileNames(corpusDirectory() / "xex")),
                         [](const auto& info) { return asTestName(info.param); });
// An empty list of files makes no tests, which googletest would otherwise report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PackedRealProgram);

TEST(NoDosBoot, PackedSegmentsOfEveryShapeLoadWithTheirInitRoutines) {
    XexBuilder builder;
    builder.segment(0x2800, initRoutines);
    // Each shape takes 2101 bytes, so seven of them run from $5000 to $8972 without a gap and stay
    // below the large segment at $9000.
    std::uint16_t address = 0x5000;
    for (Shape shape : {Shape::Run, Shape::Text, Shape::Screen, Shape::Random, Shape::Counter,
                        Shape::MixedRuns, Shape::Program}) {
        // The lengths lie around 16 and around the page size of 256, where a byte counter or a
        // page crossing would go wrong first.
        for (std::size_t length : {16, 17, 255, 256, 257, 300, 1000}) {
            builder.segment(address,
                            shapedBytes(shape, length, static_cast<std::uint32_t>(length)));
            address = static_cast<std::uint16_t>(address + length);
        }
        // One INIT after each shape, so the unpacker has to go on correctly after the loader was
        // wiped or the stack was used deeply.
        builder.init(shape == Shape::Screen ? 0x2820 : 0x2810);  // wipe the loader, or the stack
    }
    // The run address $2830 is just behind the routines, which end at $282C. It serves as a
    // stopping point; no code is loaded there.
    builder.segment(0x9000, shapedBytes(Shape::Program, 9000)).init(0x2800).run(0x2830);
    for (bool showLoading : {false, true}) {
        NoDosOptions options = packedOptions(showLoading);
        options.loaderPage = 0x40;
        const BootResult result = buildAndBoot(builder.bytes(), options);
        // Of the 51 data segments at least 30 must be stored packed, or the boot would hardly test
        // unpacking.
        EXPECT_GE(result.disk.report.programs.at(0).packedCount, 30);
        EXPECT_TRUE(rereadBootSectors(*result.model, result.disk.report));
    }
}

}  // namespace
}  // namespace atr::test
