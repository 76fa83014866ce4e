#include "nodos/trace.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/xex_builder.h"

namespace atr {
namespace {

using test::XexBuilder;

std::vector<std::uint32_t> targets(const std::vector<MemoryAccess>& accesses, bool duringLoad) {
    std::vector<std::uint32_t> found;
    for (const MemoryAccess& access : accesses) {
        if (access.duringLoad == duringLoad) found.push_back(access.target);
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(OpcodeTables, CoverTheDocumentedInstructions) {
    EXPECT_EQ(
        std::count_if(opcodeModes.begin(), opcodeModes.end(), [](char m) { return m != '?'; }),
        151);
    EXPECT_EQ(std::count(storeOpcodes.begin(), storeOpcodes.end(), true), 37);
    EXPECT_EQ(opcodeModes[0x6C], 'n');
    EXPECT_EQ(opcodeModes[0xBE], 'Y');
    EXPECT_EQ(opcodeModes[0x02], '?');
    EXPECT_TRUE(storeOpcodes[0xFE]);
    EXPECT_FALSE(storeOpcodes[0xAD]);
}

TEST(AnalyseXex, InitIsTracedWhenItsSegmentArrivesAndRunAfterTheLast) {
    // INIT at $3000: LDA $4000; JSR $3010 (a routine loaded only after the INIT); RTS.
    // RUN at $3020: STA $5000,X; RTS.
    const Bytes bytes = XexBuilder()
                            .segment(0x3000, {0xAD, 0x00, 0x40, 0x20, 0x10, 0x30, 0x60})
                            .init(0x3000)
                            .segment(0x3010, {0x8D, 0x00, 0x60, 0x60})
                            .segment(0x3020, {0x9D, 0x00, 0x50, 0x60})
                            .run(0x3020)
                            .bytes();
    const std::vector<MemoryAccess> accesses = analyseXex(parseXex(bytes, "x"), false);
    // The STA $6000 behind the JSR is not there yet when the INIT runs.
    EXPECT_EQ(targets(accesses, true), (std::vector<std::uint32_t>{0x4000}));
    EXPECT_EQ(targets(accesses, false), (std::vector<std::uint32_t>{0x5000}));
    const auto store = std::find_if(accesses.begin(), accesses.end(),
                                    [](const MemoryAccess& a) { return a.target == 0x5000; });
    ASSERT_NE(store, accesses.end());
    EXPECT_TRUE(store->isWrite);
    EXPECT_TRUE(store->isIndexed);
    EXPECT_EQ(store->codeAddress, 0x3020u);

    const std::vector<MemoryAccess> asIntro = analyseXex(parseXex(bytes, "x"), true);
    EXPECT_TRUE(std::all_of(asIntro.begin(), asIntro.end(),
                            [](const MemoryAccess& a) { return a.duringLoad; }));
}

TEST(TraceCode, FollowsBothArmsAndStopsAtUnloadedCodeIndirectJumpsAndReturns) {
    MemoryMap loaded{};
    MemoryMap image{};
    // $2000: BEQ $2008; LDA $1111; JMP ($2222)   $2008: STA $3333; JMP $2100 (not loaded)
    // $200E: RTS; STA $4444, reached by nothing.
    const Bytes code = {0xF0, 0x06, 0xAD, 0x11, 0x11, 0x6C, 0x22, 0x22, 0x8D,
                        0x33, 0x33, 0x4C, 0x00, 0x21, 0x60, 0x8D, 0x44, 0x44};
    std::copy(code.begin(), code.end(), image.begin() + 0x2000);
    std::fill(loaded.begin() + 0x2000, loaded.begin() + 0x2000 + code.size(), 1);
    std::vector<MemoryAccess> accesses;
    traceCode(loaded, image, 0x2000, true, accesses);
    EXPECT_EQ(targets(accesses, true), (std::vector<std::uint32_t>{0x1111, 0x3333}));
}

TEST(TraceCode, EndlessCodeEndsWithinTheBudgetAndTheAccessCap) {
    MemoryMap loaded{};
    MemoryMap image{};
    loaded.fill(1);
    // Every byte is LDA $xxxx-like data; nothing repeats an address, so only the limits stop it.
    for (std::size_t i = 0; i < image.size(); i += 3) {
        image[i] = 0xAD;
        if (i + 1 < image.size()) image[i + 1] = static_cast<std::uint8_t>(i);
        if (i + 2 < image.size()) image[i + 2] = static_cast<std::uint8_t>(i >> 8);
    }
    std::vector<MemoryAccess> accesses(maxAccessesPerFile - 10);
    traceCode(loaded, image, 0, false, accesses);
    EXPECT_EQ(accesses.size(), maxAccessesPerFile);
}

// What the trace records for the instruction at `at` when it follows INIT code at $3000.
struct PointerAccess {
    std::uint32_t target = 0;
    bool isWrite = false;
    bool unknownTarget = false;
    bool operator==(const PointerAccess&) const = default;
};

std::vector<PointerAccess> initAccessesAt(const Bytes& code, std::uint32_t at,
                                          bool followPointers = true) {
    MemoryMap loaded{};
    MemoryMap image{};
    std::copy(code.begin(), code.end(), image.begin() + 0x3000);
    std::fill(loaded.begin() + 0x3000, loaded.begin() + 0x3000 + code.size(), 1);
    std::vector<MemoryAccess> accesses;
    traceCode(loaded, image, 0x3000, true, accesses, followPointers);
    std::vector<PointerAccess> found;
    for (const MemoryAccess& access : accesses) {
        if (access.codeAddress == at) {
            found.push_back({access.target, access.isWrite, access.unknownTarget});
        }
    }
    return found;
}

TEST(TraceCode, InitCodeIsFollowedThroughTheZeroPagePointersItSetsUp) {
    const Bytes setPointer0700 = {0xA9, 0x00, 0x85, 0x80, 0xA9, 0x07, 0x85, 0x81};  // $3000
    auto then = [&](std::initializer_list<std::uint8_t> rest) {
        Bytes code = setPointer0700;
        code.insert(code.end(), rest);
        return code;
    };
    const struct {
        const char* name;
        Bytes code;
        std::uint32_t at;
        std::vector<PointerAccess> expected;
    } cases[] = {
        {"STA ($80),Y", then({0x91, 0x80, 0x60}), 0x3008, {{0x0700, true, false}}},
        {"LDA ($80),Y", then({0xB1, 0x80, 0x60}), 0x3008, {{0x0700, false, false}}},
        {"STA ($7E,X)", then({0xA2, 0x02, 0x81, 0x7E, 0x60}), 0x300A, {{0x0700, true, false}}},
        // $06F0 + $10 with the carry: LDA #$F0; STA $80; LDA #$06; STA $81; LDA $80; CLC;
        // ADC #$10; STA $80; LDA $81; ADC #0; STA $81; STA ($80),Y
        {"pointer arithmetic",
         {0xA9, 0xF0, 0x85, 0x80, 0xA9, 0x06, 0x85, 0x81, 0xA5, 0x80, 0x18, 0x69,
          0x10, 0x85, 0x80, 0xA5, 0x81, 0x69, 0x00, 0x85, 0x81, 0x91, 0x80, 0x60},
         0x3015,
         {{0x0700, true, false}}},
        // SED; LDA $81; CLC; ADC #1; STA $81: decimal arithmetic is not followed.
        {"decimal mode",
         then({0xF8, 0xA5, 0x81, 0x18, 0x69, 0x01, 0x85, 0x81, 0x91, 0x80, 0x60}),
         0x3010,
         {{0x80, true, true}}},
        // BEQ over nothing: the branch target knows what the path knew.
        {"branch target", then({0xF0, 0x00, 0x91, 0x80, 0x60}), 0x300A, {{0x0700, true, false}}},
        // LDA MEMLO; STA $80; LDA MEMLO+1; STA $81; STA ($80),Y: MEMLO is above the loader.
        {"MEMLO",
         {0xAD, 0xE7, 0x02, 0x85, 0x80, 0xAD, 0xE8, 0x02, 0x85, 0x81, 0x91, 0x80, 0x60},
         0x300A,
         {}},
        {"SAVMSC as the OS left it", {0x91, 0x58, 0x60}, 0x3000, {}},
        {"X not known", then({0x81, 0x7E, 0x60}), 0x3008, {{0x7E, true, true}}},
        // LDA $4000; STA $81: a byte of memory the trace does not know.
        {"loaded from memory",
         then({0xAD, 0x00, 0x40, 0x85, 0x81, 0x91, 0x80, 0x60}),
         0x300D,
         {{0x80, true, true}}},
        // JSR to an RTS: the routine may have changed the pointer.
        {"behind a JSR", then({0x20, 0x20, 0x30, 0x91, 0x80, 0x60}), 0x300B, {{0x80, true, true}}},
        {"zero page,X with X unknown",
         then({0x95, 0x00, 0x91, 0x80, 0x60}),
         0x300A,
         {{0x80, true, true}}},
    };
    for (const auto& c : cases) {
        Bytes code = c.code;
        if (code.size() < 0x21) code.resize(0x21, 0x60);  // $3020: RTS
        EXPECT_EQ(initAccessesAt(code, c.at), c.expected) << c.name;
    }
    // The run address's code, traced without following pointers, records none of them.
    EXPECT_TRUE(initAccessesAt(then({0x91, 0x80, 0x60}), 0x3008, false).empty());
}

TEST(AnalyseXex, OnlyInitRoutinesAreFollowedThroughPointers) {
    // At $3000: LDA #$00; STA $80; LDA #$07; STA $81; STA ($80),Y; RTS - both INIT and RUN.
    const Bytes code = {0xA9, 0x00, 0x85, 0x80, 0xA9, 0x07, 0x85, 0x81, 0x91, 0x80, 0x60};
    const Bytes xex = XexBuilder().segment(0x3000, code).init(0x3000).run(0x3000).bytes();
    const std::vector<MemoryAccess> accesses = analyseXex(parseXex(xex, "x"), false);
    EXPECT_EQ(targets(accesses, true), (std::vector<std::uint32_t>{0x0700}));
    EXPECT_TRUE(targets(accesses, false).empty());
}

}  // namespace
}  // namespace atr
