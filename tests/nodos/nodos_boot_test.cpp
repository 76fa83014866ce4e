// NoDOS disks booted in the Atari model: the loaders must bring every segment into memory, call
// each INIT routine as its segment arrives and reach the program's RUN address.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "nodos/loader_resource.h"
#include "nodos/nodos_disk_fixture.h"
#include "nodos/xex.h"
#include "platform/console.h"
#include "support/atari_model.h"
#include "support/pattern_bytes.h"
#include "support/run_vorka.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

NoDosOptions quiet() {
    NoDosOptions options;
    options.showLoading = false;
    options.flash = false;
    return options;
}

bool isVectorSegment(const XexSegment& segment) {
    return segment.start <= 0x02E3 && segment.end >= 0x02E0;
}

bool segmentInMemory(const XexFile& file, const XexSegment& segment, const Memory& memory) {
    for (std::uint32_t i = 0; i < segment.length(); ++i) {
        if (memory[segment.start + i] != file.bytes[segment.dataOffset + i]) return false;
    }
    return true;
}

// Whether memory holds what the first `count` segments load, later ones over earlier ones.
::testing::AssertionResult segmentsInMemory(const XexFile& file, std::size_t count,
                                            const Memory& memory) {
    Memory image{};
    std::vector<bool> loaded(image.size());
    for (std::size_t k = 0; k < count; ++k) {
        const XexSegment& segment = file.segments[k];
        for (std::uint32_t i = 0; i < segment.length(); ++i) {
            image[segment.start + i] = file.bytes[segment.dataOffset + i];
            loaded[segment.start + i] = true;
        }
    }
    for (std::uint32_t address = 0; address < image.size(); ++address) {
        if (!loaded[address] || address == 0x02E2 || address == 0x02E3) continue;  // INITAD
        if (memory[address] != image[address]) {
            return ::testing::AssertionFailure() << "memory differs at $" << std::hex << address
                                                 << " after " << std::dec << count << " segments";
        }
    }
    return ::testing::AssertionSuccess();
}

// Checks, whenever the loader jumps into an INIT routine, that exactly the segments up to that
// INIT segment have arrived.
class InitWatch {
public:
    InitWatch(const XexFile& file, std::uint32_t loaderFirst, std::uint32_t loaderLast)
        : file_(file), loaderFirst_(loaderFirst), loaderLast_(loaderLast) {
        Memory image{};
        for (std::size_t k = 0; k < file.segments.size(); ++k) {
            const XexSegment& segment = file.segments[k];
            for (std::uint32_t i = 0; i < segment.length(); ++i) {
                image[segment.start + i] = file.bytes[segment.dataOffset + i];
            }
            if (!setsVector(segment, initVector)) continue;
            const std::uint16_t init =
                static_cast<std::uint16_t>(image[0x02E2] | image[0x02E3] << 8);
            if (init >= 0x0100) expected_.push_back({init, k});
        }
    }

    void operator()(AtariModel& model, std::uint16_t pc) {
        const bool fromLoader = lastPc_ >= loaderFirst_ && lastPc_ <= loaderLast_;
        lastPc_ = pc;
        if (!fromLoader || called_ >= expected_.size() || pc != expected_[called_].address) return;
        const std::size_t k = expected_[called_++].segment;
        EXPECT_TRUE(segmentsInMemory(file_, k + 1, model.memory())) << "INIT " << called_;
        for (std::size_t j = k + 1; j < file_.segments.size(); ++j) {
            if (isVectorSegment(file_.segments[j])) continue;
            EXPECT_FALSE(segmentInMemory(file_, file_.segments[j], model.memory()))
                << "segment " << j << " already there at INIT " << called_;
            break;
        }
    }

    std::size_t expectedCalls() const { return expected_.size(); }
    std::size_t calls() const { return called_; }

private:
    struct Call {
        std::uint16_t address;
        std::size_t segment;
    };
    const XexFile& file_;
    std::uint32_t loaderFirst_;
    std::uint32_t loaderLast_;
    std::vector<Call> expected_;
    std::size_t called_ = 0;
    std::uint16_t lastPc_ = 0;
};

struct BootResult {
    BuiltDisk disk;
    std::unique_ptr<AtariModel> model;
    BootOutcome outcome;
};

// Builds the disk, boots it to the run address and checks what every boot must show.
BootResult buildAndBoot(const Bytes& xex, const NoDosOptions& options,
                        const ModelOptions& modelOptions = {}) {
    BootResult result{buildDisk(xex, options), nullptr, {}};
    const XexFile file = parseXex(xex, "test");
    const NoDosReport& report = result.disk.report;
    const std::uint32_t loaderFirst = report.loaderPage * 256;
    InitWatch watch(file, loaderFirst, loaderFirst + report.bootSectors * 128 - 1);
    result.model = std::make_unique<AtariModel>(result.disk.image, modelOptions);
    AtariModel& model = *result.model;
    model.beforeInstruction = [&watch, &model](std::uint16_t pc) { watch(model, pc); };
    result.outcome = model.bootUntil(static_cast<std::uint16_t>(file.runAddress));
    model.beforeInstruction = nullptr;
    EXPECT_TRUE(result.outcome.reached) << result.outcome.failure;
    EXPECT_EQ(model.bootLoadAddress(), loaderFirst);
    EXPECT_EQ(watch.calls(), watch.expectedCalls());
    EXPECT_TRUE(segmentsInMemory(file, file.segments.size(), model.memory()));
    return result;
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
        options.loaderPage = 0x40;
        const BootResult boot = buildAndBoot(programWithInits(), options);
        EXPECT_TRUE(rereadBootSectors(*boot.model, boot.disk.report));
        ASSERT_FALSE(boot.disk.report.warnings.empty());
        EXPECT_EQ(boot.disk.report.warnings[0].substr(0, 53),
                  "an INIT routine uses the area of the NoDOS loader $40");
    }
}

TEST(NoDosBoot, AnUntouchedLoaderIsNotReadAgain) {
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
    EXPECT_NE(std::string("/-\\|").find(row12[23]), std::string::npos) << row12;
    EXPECT_EQ(model.screenRow(14).substr(9, 22), "[" + std::string(20, '.') + "]");
    EXPECT_NE(model.memory()[0xD01A], 0);  // the border flickered
    ASSERT_GE(model.cioRequests().size(), 2u);
    EXPECT_EQ(model.cioRequests()[0].text, "E:");
    EXPECT_EQ(model.cioRequests()[1].text.substr(0, 9), "Loading /");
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
    EXPECT_EQ(boot.model->memory()[0x6A], 0xA0);
    EXPECT_EQ(boot.model->screenRow(12).substr(15, 7), "Loading");
}

TEST(NoDosBoot, ProgramsLoadingIntoTheScreenKeepTheirBytes) {
    ModelOptions basicOn400;
    basicOn400.xlOperatingSystem = false;
    const struct {
        std::uint16_t screen;
        ModelOptions model;
    } machines[] = {{0xBC40, {}}, {0x9C40, basicOn400}};
    for (const auto& machine : machines) {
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
        EXPECT_EQ(boot.disk.report.warnings[0].substr(0, 37),
                  "the program loads data to $" +
                      formatText("%04X-$%04X", machine.screen, machine.screen + 959));
    }
}

TEST(NoDosBoot, ABrokenDiskEndsInAColdStart) {
    BuiltDisk disk =
        buildDisk(XexBuilder().segment(0x3000, patternBytes(3000, 9)).bytes(), quiet());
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
            buildAndBoot(xex, options);
        }
    }
}

}  // namespace
}  // namespace atr::test
