// The serial port of the Atari model, driven register by register as a loader drives POKEY: the
// model must punish what a real machine punishes, or the high-speed boots would prove nothing.
#include <gtest/gtest.h>

#include "support/atari_hardware.h"

namespace atr::test {
namespace {

using Hw = AtariHardware;
// The bit time is 2 * (divisor + 7) cycles, here 2 * (16 + 7) = 46.
constexpr std::uint8_t divisor = 0x10;
// The same bit positions serve to enable an interrupt in IRQEN and to test it in IRQST.
constexpr std::uint8_t inputReady = 0x20, outputNeeded = 0x10, outputDone = 0x08;

class SerialBus : public ::testing::Test {
protected:
    SerialBus() {
        disk.sector(3)[0] = 0x77;
        memory[0x42] = 1;  // CRITIC
        // Interrupts masked and CRITIC set are what a send through SEROUT demands; the last two
        // tests each take one of them away.
        cpu.p |= Cpu6502::interrupt;
        hardware.write(Hw::audctl, 0x28);
        hardware.write(Hw::audf3, divisor);
        hardware.write(Hw::audf4, 0);
    }

    // No 6502 code runs in these tests, so model time passes only by raising the step count.
    void wait(std::uint64_t instructions) { cpu.steps += instructions; }
    // IRQST is active low: a bit reads 0 while its interrupt is pending.
    bool pending(std::uint8_t bit) { return (hardware.read(Hw::irqst) & bit) == 0; }

    // Sends the command frame to read `sector`, with the command line down, as a loader must.
    void sendReadCommand(std::uint16_t sector, bool waitForTheLastBit = true) {
        // The frame carries only the low byte of the sector, so `sector` must stay below 256.
        hardware.write(Hw::pbctl, 0x34);
        hardware.write(Hw::skctl, 0x23);
        hardware.write(Hw::irqen, outputNeeded | outputDone);
        std::uint8_t frame[5] = {0x31, 0x52, static_cast<std::uint8_t>(sector), 0, 0};
        frame[4] = SerialDrive::checksum(frame, 4);
        for (std::uint8_t byte : frame) {
            hardware.write(Hw::serout, byte);
            while (!pending(outputNeeded))
                wait(1);
            // Disabling the bit clears the pending interrupt, and enabling it again arms it for
            // the next byte. Otherwise the next wait would end at once and SEROUT be overwritten.
            hardware.write(Hw::irqen, outputDone);
            hardware.write(Hw::irqen, outputNeeded | outputDone);
        }
        // Output needed only says that SEROUT is free; the last byte may still be shifting out
        // until output done.
        while (waitForTheLastBit && !pending(outputDone))
            wait(1);
        hardware.write(Hw::pbctl, 0x3C);
        hardware.write(Hw::skctl, 0x13);
        hardware.write(Hw::skres, 0);
        hardware.write(Hw::irqen, inputReady);
    }

    // The bytes that arrive, each taken `delay` instructions after it is there.
    std::vector<std::uint8_t> receive(std::size_t count, std::uint64_t delay = 0) {
        std::vector<std::uint8_t> bytes;
        // The limit on polls ends the wait for a silent drive, so the result may hold fewer than
        // `count` bytes.
        for (std::uint64_t polls = 0; bytes.size() < count && polls < 100000; ++polls) {
            if (!pending(inputReady)) {
                wait(1);
                continue;
            }
            wait(delay);
            hardware.write(Hw::irqen, 0);
            hardware.write(Hw::irqen, inputReady);
            bytes.push_back(hardware.read(Hw::serin));
        }
        return bytes;
    }

    // The order of these members matters: the drive is built from the disk, and the hardware from
    // memory, CPU and drive.
    DiskImage disk = makeBlankImage(128, 10);
    Memory memory{};
    Cpu6502 cpu{memory};
    SerialDrive drive{disk, {true, divisor, {}}};
    AtariHardware hardware{memory, cpu, {}, drive};
};

TEST_F(SerialBus, ADriveAnswersAFrameAtItsSpeed) {
    sendReadCommand(3);
    // 131 bytes are 'A', 'C', 128 of data and the checksum.
    const std::vector<std::uint8_t> answer = receive(131);
    ASSERT_EQ(answer.size(), 131u);
    EXPECT_EQ(answer[0], 'A');
    EXPECT_EQ(answer[1], 'C');
    EXPECT_EQ(answer[2], 0x77);
    EXPECT_EQ(answer[130], SerialDrive::checksum(disk.sector(3).data(), 128));
    EXPECT_EQ(hardware.read(Hw::skstat) & 0xA0, 0xA0);  // no framing error, no overrun
    ASSERT_EQ(drive.commands().size(), 1u);
    EXPECT_EQ(drive.commands()[0].divisor, divisor);
    EXPECT_TRUE(hardware.failure().empty());
}

TEST_F(SerialBus, ASlowReaderLosesBytesToAnOverrun) {
    sendReadCommand(3);
    // The delay is 4 * 23 * 2 = 184 instructions per byte, so a new byte arrives before the last
    // is taken.
    receive(131, 4 * (divisor + 7) * 2);
    EXPECT_EQ(hardware.read(Hw::skstat) & 0x20, 0);
}

TEST_F(SerialBus, TheDriveHearsNothingAtASpeedItDoesNotKnow) {
    // One step off makes a bit 48 cycles instead of 46. Sending still completes, as the output
    // interrupts do not depend on the drive.
    hardware.write(Hw::audf3, divisor + 1);
    sendReadCommand(3);
    EXPECT_TRUE(receive(1).empty());
    EXPECT_TRUE(drive.commands().empty());
}

TEST_F(SerialBus, TheCommandLineMustStayDownUntilTheLastBitIsOut) {
    sendReadCommand(3, false);
    EXPECT_TRUE(receive(1).empty());
}

TEST_F(SerialBus, ReceivingAtAnotherSpeedGivesFramingErrors) {
    sendReadCommand(3);
    // Changed only after the frame is out, so the drive still hears the command, but its answer is
    // sampled at 94 cycles a bit instead of 46.
    hardware.write(Hw::audf3, 0x28);
    receive(1);
    EXPECT_EQ(hardware.read(Hw::skstat) & 0x80, 0);
}

TEST_F(SerialBus, SendingWithInterruptsOnFails) {
    cpu.p &= static_cast<std::uint8_t>(~Cpu6502::interrupt);
    hardware.write(Hw::serout, 0x31);
    EXPECT_EQ(hardware.failure(), "a byte sent through SEROUT with interrupts on");
}

TEST_F(SerialBus, SendingWithoutCriticFails) {
    memory[0x42] = 0;
    hardware.write(Hw::serout, 0x31);
    EXPECT_EQ(hardware.failure(), "a byte sent through SEROUT without CRITIC set");
}

}  // namespace
}  // namespace atr::test
