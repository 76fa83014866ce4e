#include "support/atari_hardware.h"

#include <algorithm>

namespace atr::test {

namespace {

constexpr std::uint8_t portbBasicOff = 0x02;
constexpr std::uint8_t pbctlCommandBit = 0x08;  // 0: the command line is asserted
// Serial interrupt bits of IRQEN/IRQST.
constexpr std::uint8_t irqInput = 0x20, irqNeeded = 0x10, irqDone = 0x08;
// SKSTAT bits that read 0 on an error.
constexpr std::uint8_t framingError = 0x80, overrunError = 0x20;
// AUDCTL: channels 3 and 4 joined, channel 3 clocked at 1.79 MHz: the serial bit rate.
constexpr std::uint8_t serialRate = 0x28;
// SKCTL bits 4-6: the modes the OS uses to send and to receive (asynchronously).
constexpr int sendMode = 2, receiveMode = 1;
constexpr std::uint8_t interruptFlag = 0x04;
constexpr std::uint16_t critic = 0x42;
// How long drive 1 takes, in instructions, from the end of a command frame to its ACK and to
// COMPLETE, as a drive that has the sector at hand.
constexpr std::uint64_t ackDelay = 100, completeDelay = 600;

std::uint64_t byteTime(std::uint16_t divisor) {
    return 4 * (std::uint64_t{divisor} + 7);
}

int serialMode(std::uint8_t skctl) {
    return (skctl >> 4) & 7;
}

}  // namespace

AtariHardware::AtariHardware(Memory& memory, Cpu6502& cpu, const MachineOptions& machine,
                             SerialDrive& drive)
    : memory_(memory), cpu_(cpu), machine_(machine), drive_(drive) {
    portb_ = machine.xl && machine.basic ? static_cast<std::uint8_t>(~portbBasicOff) : 0xFF;
    cpu_.mapPages(0xD2, 0xD3, this);
    mapBasic(machine.basic);
}

bool AtariHardware::isRam(std::uint16_t address) const {
    return !basicMapped_ || address < basicFirst || address >= basicEnd;
}

// With BASIC in, the CPU sees the ROM in memory and the RAM under it waits in hiddenRam_.
void AtariHardware::mapBasic(bool mapped) {
    if (mapped == basicMapped_) return;
    std::swap_ranges(memory_.begin() + basicFirst, memory_.begin() + basicEnd, hiddenRam_.begin());
    basicMapped_ = mapped;
    cpu_.mapPages(basicFirst >> 8, (basicEnd >> 8) - 1, mapped ? this : nullptr);
}

std::uint8_t AtariHardware::read(std::uint16_t address) {
    if (address >= basicFirst && address < basicEnd) return memory_[address];  // the ROM
    if ((address & 0xFF00) == 0xD200 && (address & 0x0F) >= 0x0D) return readPokey(address);
    if (address == portb) return machine_.xl ? portb_ : 0xFF;  // 400/800: joysticks at rest
    return memory_[address];
}

void AtariHardware::write(std::uint16_t address, std::uint8_t value) {
    if (address >= basicFirst && address < basicEnd) return;  // a ROM keeps its bytes
    memory_[address] = value;
    if ((address & 0xFF00) == 0xD200) writePokey(address & 0xFF0F, value);
    if (address == portb) writePortB(value);
    if (address == pbctl) setCommandLine((value & pbctlCommandBit) == 0);
}

void AtariHardware::writePortB(std::uint8_t value) {
    portbWrites_.push_back(value);
    if (!machine_.xl) return;
    portb_ = value;
    mapBasic((value & portbBasicOff) == 0);
}

std::uint8_t AtariHardware::readPokey(std::uint16_t address) {
    update();
    switch (address & 0x0F) {
        case 0x0D:
            return serin_;
        case 0x0E:
            return static_cast<std::uint8_t>(~pending());
        default:  // SKSTAT: no key, serial input line at rest
            return static_cast<std::uint8_t>(~serialErrors_);
    }
}

void AtariHardware::writePokey(std::uint16_t address, std::uint8_t value) {
    update();
    switch (address & 0x0F) {
        case 0x04:
            audf3_ = value;
            break;
        case 0x06:
            audf4_ = value;
            break;
        case 0x08:
            audctl_ = value;
            break;
        case 0x0A:
            serialErrors_ = 0;
            break;
        case 0x0D:
            sendByte(value);
            break;
        case 0x0E:
            irqen_ = value;
            latched_ &= value;  // a disabled interrupt's status is cleared
            break;
        case 0x0F:
            skctl_ = value;
            break;
        default:
            break;
    }
}

std::uint16_t AtariHardware::divisor() const {
    return static_cast<std::uint16_t>(audf3_ | audf4_ << 8);
}

bool AtariHardware::rateSet() const {
    return (audctl_ & serialRate) == serialRate;
}

std::uint8_t AtariHardware::pending() const {
    const bool done = !shifting_ && !holding_ && (irqen_ & irqDone) != 0;
    return static_cast<std::uint8_t>(latched_ | (done ? irqDone : 0));
}

void AtariHardware::sendByte(std::uint8_t value) {
    if (memory_[critic] == 0) fail("a byte sent through SEROUT without CRITIC set");
    if ((cpu_.p & interruptFlag) == 0) fail("a byte sent through SEROUT with interrupts on");
    const SerialByte byte{value, divisor(), rateSet() && serialMode(skctl_) == sendMode, 0};
    if (!shifting_) {
        startShifting(byte, cpu_.steps);
    } else {
        if (holding_) frameClean_ = false;  // the byte waiting is overwritten: lost
        holding_ = byte;
    }
}

// The byte leaves the holding register for the shift register: SEROUT is free again.
void AtariHardware::startShifting(const SerialByte& byte, std::uint64_t from) {
    shifting_ = byte;
    shiftEnd_ = from + byteTime(byte.divisor);
    if (irqen_ & irqNeeded) latched_ |= irqNeeded;
}

void AtariHardware::update() {
    const std::uint64_t now = cpu_.steps;
    while (shifting_ && shiftEnd_ <= now) {
        const SerialByte sent = *shifting_;
        shifting_.reset();
        byteSent(sent);
        if (holding_) {
            startShifting(*holding_, shiftEnd_);
            holding_.reset();
        }
    }
    while (!incoming_.empty() && incoming_.front().at <= now) {
        byteArrived(incoming_.front());
        incoming_.pop_front();
    }
}

void AtariHardware::byteSent(const SerialByte& byte) {
    if (!commandLine_) return;  // only command frames are heard
    if (frame_.empty()) frameDivisor_ = byte.divisor;
    frameClean_ = frameClean_ && byte.clean && byte.divisor == frameDivisor_ &&
                  drive_.listensAt(byte.divisor);
    frame_.push_back(byte.value);
}

void AtariHardware::byteArrived(const SerialByte& byte) {
    const bool heard = rateSet() && serialMode(skctl_) == receiveMode && divisor() == byte.divisor;
    if (!heard) {
        serialErrors_ |= framingError;
        serin_ = static_cast<std::uint8_t>(~byte.value);
    } else {
        if (latched_ & irqInput) serialErrors_ |= overrunError;
        serin_ = byte.value;
    }
    if (irqen_ & irqInput) {
        latched_ |= irqInput;
        if ((cpu_.p & interruptFlag) == 0) {
            fail(
                "a byte arrived in SERIN with its interrupt and interrupts on: the OS's handler "
                "would take it");
        }
    }
}

// The drive takes a frame when the command line goes up again, and answers at its speed.
void AtariHardware::setCommandLine(bool asserted) {
    if (asserted == commandLine_) return;
    update();
    commandLine_ = asserted;
    if (asserted) {
        frame_.clear();
        frameClean_ = true;
        return;
    }
    if (!frameClean_) return;
    const std::vector<std::uint8_t> answer = drive_.answer(frame_, frameDivisor_);
    std::uint64_t at = cpu_.steps + ackDelay;
    for (std::size_t i = 0; i < answer.size(); ++i) {
        if (i == 1) at = cpu_.steps + completeDelay;
        if (i > 1) at += byteTime(frameDivisor_);
        incoming_.push_back({answer[i], frameDivisor_, true, at});
    }
}

void AtariHardware::fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
}

}  // namespace atr::test
