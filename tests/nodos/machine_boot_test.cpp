// NoDOS disks on the machines they meet: Atari's XL/XE operating system and AltirraOS, a 400/800
// with and without a BASIC cartridge; programs that end with RTS; INIT code that keeps its code
// at MEMLO; a loader asked for the pages where BASIC is.
#include <gtest/gtest.h>

#include "nodos/nodos_boot_fixture.h"
#include "nodos/xex.h"
#include "support/pattern_bytes.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

constexpr std::uint16_t ramtop = 0x6A, basicf = 0x03F8;

struct Machine {
    const char* name;
    ModelOptions model;
    std::uint8_t portb;  // what PORTB reads before the disk boots
    bool ramUnderBasic;  // RAM can be had at $A000-$BFFF
};

std::vector<Machine> machines() {
    ModelOptions altirra;
    altirra.altirraOs = true;
    ModelOptions basicHeldOff;
    basicHeldOff.ramtop = 0xC0;
    ModelOptions cartridge400;
    cartridge400.xlOperatingSystem = false;
    ModelOptions plain800 = cartridge400;
    plain800.ramtop = 0xC0;
    return {{"XL/XE, Atari's OS, BASIC on", {}, 0xFD, true},
            {"XL/XE, AltirraOS, BASIC on", altirra, 0xFD, true},
            {"XL/XE, BASIC off with OPTION", basicHeldOff, 0xFF, true},
            {"400/800 with a BASIC cartridge", cartridge400, 0xFF, false},
            {"400/800 without a cartridge", plain800, 0xFF, true}};
}

TEST(MachineBoot, BasicGoesOffWhereverTheMachineCanSwitchIt) {
    for (const Machine& machine : machines()) {
        SCOPED_TRACE(machine.name);
        XexBuilder builder;
        builder.segment(0x3000, patternBytes(2000, 1));
        // A program that needs the memory under BASIC loads it only where RAM can be had.
        if (machine.ramUnderBasic) builder.segment(0xA000, patternBytes(3000, 2));
        const BootResult result = buildAndBoot(builder.run(0x3000).bytes(), {}, machine.model);
        const AtariModel& model = *result.model;
        const bool switched = machine.model.ramtop == 0xA0 && machine.ramUnderBasic;
        EXPECT_EQ(model.memory()[ramtop], machine.ramUnderBasic ? 0xC0 : 0xA0);
        EXPECT_EQ(model.hardware().basicMapped(), !machine.ramUnderBasic);
        EXPECT_EQ(model.memory()[basicf], switched ? 1 : 0);
        // The editor opened again below the new RAMTOP, or not at all.
        EXPECT_EQ(model.screenAddress(), machine.ramUnderBasic ? 0xBC40 : 0x9C40);
        EXPECT_EQ(model.cioRequests().front().text == "E:", switched);
        for (std::uint8_t written : model.hardware().portbWrites())
            EXPECT_EQ(written | 0x02, machine.portb | 0x02) << "PORTB bits other than BASIC's";
    }
}

NoDosOptions loaderOptions(int number) {
    NoDosOptions options;
    options.pack = number == 275 || number == 246 || number == 249;
    options.highSpeed = number == 248 || number == 249;
    options.showLoading = number != 274 && number != 275;
    return options;
}

const int allLoaders[] = {274, 245, 275, 246, 248, 249};

TEST(MachineBoot, AProgramThatEndsWithRtsLeavesThroughDosvec) {
    // LDA #$AA; STA $9000; RTS
    const Bytes xex = XexBuilder()
                          .segment(0x3000, {0xA9, 0xAA, 0x8D, 0x00, 0x90, 0x60})
                          .segment(0x4000, patternBytes(1000, 3))
                          .run(0x3000)
                          .bytes();
    for (int loader : allLoaders) {
        SCOPED_TRACE(loader);
        const BuiltDisk disk = buildDisk(xex, loaderOptions(loader));
        ModelOptions machine;
        machine.highSpeedDrive = true;
        AtariModel model(disk.image, machine);
        const BootOutcome outcome = model.bootUntil(AtariModel::blackboard);
        EXPECT_TRUE(outcome.reached) << outcome.failure;
        EXPECT_EQ(model.memory()[0x9000], 0xAA);
    }
}

// An INIT routine as runtime libraries have them: it copies 16 bytes of code to MEMLO, raises
// MEMLO above them and notes where they went at $2890 (behind the segment).
Bytes programKeepingCodeAtMemlo() {
    const Bytes init = {
        0xAD, 0xE7, 0x02, 0x85, 0xCB, 0xAD, 0xE8, 0x02, 0x85, 0xCC,  // pointer = MEMLO
        0xA0, 0x0F, 0xB9, 0x80, 0x28, 0x91, 0xCB, 0x88, 0x10, 0xF8,  // 16 bytes from $2880
        0xAD, 0xE7, 0x02, 0x18, 0x69, 0x10, 0x8D, 0xE7, 0x02,        // MEMLO + 16
        0xAD, 0xE8, 0x02, 0x69, 0x00, 0x8D, 0xE8, 0x02,              //
        0xA5, 0xCB, 0x8D, 0x90, 0x28, 0xA5, 0xCC, 0x8D, 0x91, 0x28,  // where: $2890
        0x60,
    };
    Bytes routine = init;
    routine.resize(0x80, 0);
    const Bytes code = patternBytes(16, 4);
    routine.insert(routine.end(), code.begin(), code.end());
    return XexBuilder()
        .segment(0x2800, routine)
        .init(0x2800)
        .segment(0x3000, patternBytes(3000, 5))
        .run(0x3000)
        .bytes();
}

TEST(MachineBoot, InitCodeKeptAtMemloSurvivesALoaderThatSitsThere) {
    const Bytes xex = programKeepingCodeAtMemlo();
    const Bytes code = patternBytes(16, 4);
    for (int loader : allLoaders) {
        SCOPED_TRACE(loader);
        NoDosOptions options = loaderOptions(loader);
        options.loaderPage = 7;  // where MEMLO points
        const BuiltDisk disk = buildDisk(xex, options);
        EXPECT_TRUE(disk.report.warnings.empty());  // a pointer from MEMLO needs no warning
        const std::uint16_t loaderEnd = static_cast<std::uint16_t>(disk.report.loaderEnd);
        const BootResult result = boot(disk, xex);
        const Memory& memory = result.model->memory();
        const std::uint16_t kept = le16(&memory[0x2890]);
        EXPECT_EQ(kept, loaderEnd + 1);  // MEMLO was above the loader while it worked
        EXPECT_TRUE(std::equal(code.begin(), code.end(), memory.begin() + kept));
        EXPECT_EQ(le16(&memory[AtariModel::memlo]), kept + 16);
    }
}

TEST(MachineBoot, MemloIsTheOsValueAgainWhenNoInitTookMemory) {
    const Bytes xex = XexBuilder().segment(0x3000, patternBytes(3000, 6)).run(0x3000).bytes();
    for (int loader : allLoaders) {
        SCOPED_TRACE(loader);
        NoDosOptions options = loaderOptions(loader);
        options.loaderPage = 7;
        const BootResult result = buildAndBoot(xex, options);
        EXPECT_EQ(le16(&result.model->memory()[AtariModel::memlo]), AtariModel::osMemlo);
    }
}

TEST(MachineBoot, ALoaderWhereBasicIsBootsOnlyWithBasicOff) {
    const Bytes xex = XexBuilder().segment(0x3000, patternBytes(1000, 7)).run(0x3000).bytes();
    NoDosOptions options;
    options.loaderPage = 0xA0;
    const BuiltDisk disk = buildDisk(xex, options);
    EXPECT_EQ(disk.report.warnings,
              std::vector<std::string>{
                  "the loader $A000-$A1FF lies where BASIC is ($A000-$BFFF): the disk boots only "
                  "with BASIC off (OPTION held on an XL/XE) or on a 400/800 without a cartridge"});
    AtariModel basicOn(disk.image);
    EXPECT_FALSE(basicOn.bootUntil(0x3000).reached);
    ModelOptions optionHeld;
    optionHeld.ramtop = 0xC0;
    boot(disk, xex, optionHeld);
}

}  // namespace
}  // namespace atr::test
