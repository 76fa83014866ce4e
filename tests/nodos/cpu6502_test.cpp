// The test model's 6502, on the instructions whose flags and quirks the loaders rely on.
#include "support/cpu6502.h"

#include <gtest/gtest.h>

#include <memory>

namespace atr::test {
namespace {

struct Machine {
    std::unique_ptr<Memory> memory = std::make_unique<Memory>();
    Cpu6502 cpu{*memory};

    // Runs the code at $2000 until it reaches `stop`.
    void run(std::initializer_list<std::uint8_t> code, std::uint16_t stop) {
        std::copy(code.begin(), code.end(), memory->begin() + 0x2000);
        cpu.pc = 0x2000;
        for (int i = 0; i < 10000 && cpu.pc != stop; ++i) {
            ASSERT_EQ(cpu.step(), Cpu6502::Step::Ok) << "at " << cpu.pc;
        }
        ASSERT_EQ(cpu.pc, stop);
    }
};

TEST(Cpu6502, ArithmeticFlagsSubroutinesAndIndirectJumps) {
    Machine m;
    (*m.memory)[0x30FF] = 0x00;  // JMP ($30FF) takes its high byte from $3000, not $3100
    (*m.memory)[0x3000] = 0x40;
    (*m.memory)[0x3100] = 0x50;
    m.run(
        {
            0x18, 0xA9, 0x7F, 0x69, 0x01,              // CLC; LDA #$7F; ADC #1: $80, overflow
            0x08, 0x68, 0x85, 0x10,                    // PHP; PLA; STA $10
            0x38, 0xA9, 0x80, 0xE9, 0x81,              // SEC; LDA #$80; SBC #$81: $FF, borrow
            0x85, 0x11,                                // STA $11
            0xF8, 0x18, 0xA9, 0x19, 0x69, 0x28, 0xD8,  // SED; CLC; LDA #$19; ADC #$28; CLD
            0x85, 0x12,                                // STA $12: $47
            0x20, 0x20, 0x20,                          // JSR $2020
            0x6C, 0xFF, 0x30,                          // JMP ($30FF)
            0x00,                                      // $201F
            0xA2, 0x05, 0xCA, 0xD0, 0xFD, 0x86, 0x13,
            0x60,  // $2020: LDX #5; DEX; BNE; STX $13; RTS
        },
        0x4000);
    EXPECT_EQ((*m.memory)[0x10] & 0xC3, 0x80 | 0x40);  // N and V, no Z or C
    EXPECT_EQ((*m.memory)[0x11], 0xFF);
    EXPECT_EQ((*m.memory)[0x12], 0x47);
    EXPECT_EQ((*m.memory)[0x13], 0x00);
    EXPECT_EQ(m.cpu.sp, 0xFF);
}

TEST(Cpu6502, UndocumentedOpcodesStopTheModel) {
    Machine m;
    (*m.memory)[0x2000] = 0x02;
    m.cpu.pc = 0x2000;
    EXPECT_EQ(m.cpu.step(), Cpu6502::Step::UnknownOpcode);
    EXPECT_EQ(m.cpu.pc, 0x2000);
}

}  // namespace
}  // namespace atr::test
