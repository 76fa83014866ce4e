// Disks with the high-speed loaders 248 and 249 booted in the Atari model with drive 1 on the
// serial bus: a drive that NAKs SIO command $3F is read through SIO, one that answers is read by
// the loader's own POKEY routine at the divisor it reported, a bad data frame is tried twice and
// then read through SIO, and POKEY is the OS's again when the program runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "nodos/nodos_boot_fixture.h"
#include "nodos/xex.h"
#include "support/pattern_bytes.h"
#include "support/run_vorka.h"
#include "support/xex_builder.h"
#include "support/zx02_inputs.h"

namespace atr::test {
namespace {

constexpr std::uint8_t sioRead = 0x52, sioHighSpeedIndex = 0x3F;

NoDosOptions highSpeed(bool pack, bool showLoading = true) {
    NoDosOptions options;
    options.highSpeed = true;
    options.pack = pack;
    options.showLoading = showLoading;
    return options;
}

ModelOptions drive(bool highSpeed, std::uint8_t index = 0x10) {
    ModelOptions options;
    options.highSpeedDrive = highSpeed;
    options.highSpeedIndex = index;
    return options;
}

// Segments that pack and segments that do not, an INIT routine that wipes $4000-$41FF (where the
// loader is asked to work, so that it reads its boot sectors again) and one that returns at once.
Bytes program() {
    const Bytes initRoutines = {
        0xA9, 0x00, 0xAA, 0x9D, 0x00, 0x40, 0x9D, 0x00, 0x41, 0xE8, 0xD0, 0xF7, 0x60,  // $2800
        0x60,                                                                          // $280D
    };
    return XexBuilder()
        .segment(0x2800, initRoutines)
        .segment(0x3000, shapedBytes(Shape::Text, 3000))
        .init(0x2800)
        .segment(0x5000, patternBytes(2500, 7))
        .init(0x280D)
        .segment(0x6000, shapedBytes(Shape::Program, 2000))
        .run(0x6000)
        .bytes();
}

NoDosOptions atPage40(NoDosOptions options) {
    options.loaderPage = 0x40;
    return options;
}

std::vector<SioRequest> sioReads(const AtariModel& model) {
    std::vector<SioRequest> reads;
    for (const SioRequest& request : model.sioRequests()) {
        if (request.command == sioRead) reads.push_back(request);
    }
    return reads;
}

// The stream's sectors, all of which the loader reads.
std::set<std::uint16_t> streamSectors(const NoDosReport& report) {
    std::set<std::uint16_t> sectors;
    for (std::uint32_t n = report.bootSectors + 1; n <= report.lastUsedSector; ++n)
        sectors.insert(static_cast<std::uint16_t>(n));
    return sectors;
}

void expectPokeyBackToTheOs(const AtariModel& model) {
    const Memory& memory = model.memory();
    EXPECT_EQ(model.hardware().irqenValue(), memory[AtariModel::pokmsk]);
    EXPECT_EQ(model.hardware().skctlValue(), memory[AtariModel::sskctl]);
    EXPECT_FALSE(model.hardware().commandLineAsserted());
    EXPECT_EQ(memory[AtariModel::critic], 0);
    EXPECT_EQ(model.cpu().p & Cpu6502::interrupt, 0);
}

TEST(HighSpeedBoot, ADriveThatNaksTheIndexQueryIsReadThroughSio) {
    const Bytes xex = program();
    for (bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "loader 249" : "loader 248");
        BuiltDisk disk = buildDisk(xex, atPage40(highSpeed(pack)));
        EXPECT_EQ(disk.report.bootSectors, pack ? 7u : 6u);
        const BootResult result = boot(std::move(disk), xex, drive(false));
        const AtariModel& model = *result.model;
        EXPECT_TRUE(model.serialCommands().empty());
        ASSERT_FALSE(model.sioRequests().empty());
        EXPECT_EQ(model.sioRequests()[0].command, sioHighSpeedIndex);
        EXPECT_EQ(model.sioRequests()[0].status, 0x8B);  // NAK
        std::set<std::uint16_t> read;
        for (const SioRequest& request : sioReads(model))
            read.insert(request.sector);
        for (std::uint16_t sector : streamSectors(result.disk.report))
            EXPECT_TRUE(read.count(sector)) << "sector " << sector;
        EXPECT_TRUE(std::any_of(read.begin(), read.end(), [](std::uint16_t n) { return n == 1; }))
            << "the wiped boot sectors are read again";
        expectPokeyBackToTheOs(model);
    }
}

TEST(HighSpeedBoot, ADriveWithHighSpeedIsReadAtTheDivisorItReported) {
    const Bytes xex = program();
    for (std::uint8_t index : {0x00, 0x06, 0x10, 0x28}) {
        for (bool pack : {false, true}) {
            SCOPED_TRACE(std::string(pack ? "loader 249" : "loader 248") + ", divisor " +
                         std::to_string(index));
            const BootResult result =
                boot(buildDisk(xex, atPage40(highSpeed(pack))), xex, drive(true, index));
            const AtariModel& model = *result.model;
            std::set<std::uint16_t> read;
            for (const SerialCommand& command : model.serialCommands()) {
                EXPECT_EQ(command.divisor, index);
                EXPECT_TRUE(command.answered);
                read.insert(command.sector);
            }
            for (std::uint16_t sector : streamSectors(result.disk.report))
                EXPECT_TRUE(read.count(sector)) << "sector " << sector;
            // Through SIO only the query and the boot sectors that the INIT routine wiped.
            for (const SioRequest& request : sioReads(model))
                EXPECT_LE(request.sector, result.disk.report.bootSectors);
            EXPECT_FALSE(sioReads(model).empty());
            expectPokeyBackToTheOs(model);
        }
    }
}

TEST(HighSpeedBoot, ABadDataFrameIsTriedTwiceThenReadThroughSio) {
    const Bytes xex = program();
    const BuiltDisk disk = buildDisk(xex, highSpeed(false));
    // In the last segment, which no INIT routine follows: the loader reads it once.
    const std::uint16_t damaged = static_cast<std::uint16_t>(disk.report.lastUsedSector - 2);
    for (int badAnswers : {1, 2}) {
        SCOPED_TRACE(std::to_string(badAnswers) + " bad answers");
        ModelOptions model = drive(true);
        model.badHighSpeedChecksums[damaged] = badAnswers;
        const BootResult result = boot(disk, xex, model);
        const auto& commands = result.model->serialCommands();
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [&](const SerialCommand& c) { return c.sector == damaged; }),
                  2);
        const std::vector<SioRequest> reads = sioReads(*result.model);
        EXPECT_EQ(std::any_of(reads.begin(), reads.end(),
                              [&](const SioRequest& r) { return r.sector == damaged; }),
                  badAnswers == 2);
        expectPokeyBackToTheOs(*result.model);
    }
}

TEST(HighSpeedBoot, WithoutTheLoadingDisplayTheSpinnerStaysStill) {
    const Bytes xex = program();
    const BootResult result = boot(buildDisk(xex, highSpeed(false, false)), xex, drive(true));
    EXPECT_FALSE(result.disk.report.spinnerShown);
    EXPECT_FALSE(result.model->serialCommands().empty());
}

class HighSpeedRealProgram : public ::testing::TestWithParam<std::string> {};

// Their INIT routines are skipped: many need more of the machine than the model has.
TEST_P(HighSpeedRealProgram, LoadsThroughBothLoadersFromBothDrives) {
    const Bytes xex = readBytes(corpusDirectory() / "xex" / GetParam());
    if (!buildError(xex, {}).empty()) GTEST_SKIP() << "not a program the builder takes";
    for (bool pack : {false, true}) {
        const BuiltDisk disk = buildDisk(xex, highSpeed(pack));
        for (bool fastDrive : {false, true}) {
            SCOPED_TRACE(std::string(pack ? "loader 249" : "loader 248") +
                         (fastDrive ? ", high-speed drive" : ", drive that NAKs $3F"));
            const BootResult result = boot(disk, xex, drive(fastDrive), true);
            EXPECT_EQ(result.model->serialCommands().empty(), !fastDrive);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, HighSpeedRealProgram,
                         ::testing::ValuesIn(fileNames(corpusDirectory() / "xex")),
                         [](const auto& info) { return asTestName(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HighSpeedRealProgram);

}  // namespace
}  // namespace atr::test
