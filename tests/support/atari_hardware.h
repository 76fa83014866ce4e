#pragma once
// The hardware that our 6502 programs touch beyond plain memory, on the CPU's bus:
// - the PIA: PORTB, whose bit 1 switches the BASIC ROM at $A000-$BFFF on an XL/XE (on a 400/800
//   its bits are joystick inputs and a BASIC cartridge stays), and the SIO command line (PBCTL
//   bit 3);
// - POKEY's serial port as a program that drives it itself uses it: the bit rate from AUDF3/AUDF4
//   with AUDCTL, SKCTL's send and receive modes, SEROUT and SERIN, the serial bits of IRQEN,
//   IRQST and SKSTAT, and drive 1 on the other end of the cable.
// The clock is the CPU's instruction count; a byte takes 4 * (divisor + 7) instructions
// (20 * (divisor + 7) cycles at about five cycles an instruction with the screen on), so a
// program that polls too slowly loses bytes. The rules a real machine would punish are
// reported as a failure: a byte sent or received with interrupts on (the OS's handlers would take
// it), or sent without CRITIC set.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "support/cpu6502.h"
#include "support/serial_drive.h"

namespace atr::test {

struct MachineOptions {
    bool xl = true;     // an XL/XE: PORTB switches the BASIC ROM
    bool basic = true;  // BASIC in $A000-$BFFF at power-on (built in, or a cartridge on a 400/800)
};

class AtariHardware : public Bus {
public:
    // POKEY and PIA registers (Atari OS User's Manual; Mapping the Atari).
    static constexpr std::uint16_t audf3 = 0xD204, audf4 = 0xD206, audctl = 0xD208, skres = 0xD20A,
                                   serout = 0xD20D, serin = 0xD20D, irqen = 0xD20E, irqst = 0xD20E,
                                   skctl = 0xD20F, skstat = 0xD20F, portb = 0xD301, pbctl = 0xD303;
    static constexpr std::uint16_t basicFirst = 0xA000, basicEnd = 0xC000;

    AtariHardware(Memory& memory, Cpu6502& cpu, const MachineOptions& machine, SerialDrive& drive);

    std::uint8_t read(std::uint16_t address) override;
    void write(std::uint16_t address, std::uint8_t value) override;

    // Whether a store to `address` reaches RAM (the model's own stores, as SIO's, skip a ROM).
    bool isRam(std::uint16_t address) const;
    bool basicMapped() const { return basicMapped_; }
    // Every value written to PORTB, in order.
    const std::vector<std::uint8_t>& portbWrites() const { return portbWrites_; }
    std::uint8_t portbValue() const { return portb_; }
    // POKEY's write-only registers as last written.
    std::uint8_t irqenValue() const { return irqen_; }
    std::uint8_t skctlValue() const { return skctl_; }
    bool commandLineAsserted() const { return commandLine_; }
    // Why the machine would have gone wrong; empty while all is well.
    const std::string& failure() const { return failure_; }

private:
    struct SerialByte {
        std::uint8_t value = 0;
        std::uint16_t divisor = 0;
        bool clean = true;  // POKEY was set up to send or receive it
        std::uint64_t at = 0;
    };

    std::uint8_t readPokey(std::uint16_t address);
    void writePokey(std::uint16_t address, std::uint8_t value);
    void writePortB(std::uint8_t value);
    void setCommandLine(bool asserted);
    void mapBasic(bool mapped);
    void update();
    void sendByte(std::uint8_t value);
    void startShifting(const SerialByte& byte, std::uint64_t from);
    void byteSent(const SerialByte& byte);
    void byteArrived(const SerialByte& byte);
    std::uint16_t divisor() const;
    bool rateSet() const;
    std::uint8_t pending() const;
    void fail(const std::string& why);

    Memory& memory_;
    Cpu6502& cpu_;
    MachineOptions machine_;
    SerialDrive& drive_;
    // PIA
    std::uint8_t portb_ = 0xFF;
    std::vector<std::uint8_t> portbWrites_;
    bool basicMapped_ = false;
    std::array<std::uint8_t, basicEnd - basicFirst> hiddenRam_{};
    bool commandLine_ = false;
    // POKEY serial port
    std::uint8_t audf3_ = 0, audf4_ = 0, audctl_ = 0, skctl_ = 0, irqen_ = 0, serin_ = 0;
    std::uint8_t latched_ = 0;       // serial interrupt bits pending
    std::uint8_t serialErrors_ = 0;  // SKSTAT bits that read 0
    std::optional<SerialByte> shifting_, holding_;
    std::uint64_t shiftEnd_ = 0;
    std::deque<SerialByte> incoming_;
    // drive 1's side of a command frame
    std::vector<std::uint8_t> frame_;
    std::uint16_t frameDivisor_ = 0;
    bool frameClean_ = true;
    std::string failure_;
};

}  // namespace atr::test
