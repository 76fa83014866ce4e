#pragma once
// A small model of an Atari 8-bit computer booting a disk: 64 KB of RAM, a 6502, the operating
// system's disk boot, SIO answered from the image's sectors as strictly as a drive answers, CIO
// calls recorded with a screen editor just good enough to show the "Loading" text and to clear
// the screen, and a keyboard that puts key codes into CH ($02FC) as the OS's keyboard handler
// does. The BASIC ROM, PORTB and POKEY's serial port with drive 1 on the cable are modelled as
// hardware (support/atari_hardware.h).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/disk_image.h"
#include "support/atari_hardware.h"
#include "support/cpu6502.h"
#include "support/serial_drive.h"

namespace atr::test {

struct ModelOptions {
    // An XL/XE, whose PORTB switches the BASIC ROM, with Atari's XL OS ($4C at $FCD8); false: a
    // 400/800 with its OS.
    bool xlOperatingSystem = true;
    bool altirraOs = false;       // the XL/XE runs AltirraOS, which has $A2 at $FCD8
    std::uint8_t ramtop = 0xA0;   // $A0: BASIC in $A000-$BFFF (built in, or a 400/800's
                                  // cartridge); $C0: RAM there
    bool highSpeedDrive = false;  // the drive answers SIO command $3F
    std::uint8_t highSpeedIndex = 0x10;
    // High-speed data frames with a wrong checksum: sector -> how many of its first answers.
    std::map<std::uint16_t, int> badHighSpeedChecksums;
    std::uint64_t instructionLimit = 200'000'000;
    // Key codes typed in turn; each is pressed when the program reads CH while it holds $FF (no
    // key), i.e. when it waits for one.
    std::vector<std::uint8_t> keys;
};

struct SioRequest {
    std::uint8_t command = 0;
    std::uint16_t buffer = 0;
    std::uint16_t sector = 0;
    std::uint8_t status = 0;
};

struct CioRequest {
    std::uint8_t iocb = 0;
    std::uint8_t command = 0;
    std::string text;  // the buffer's bytes for put and open
};

struct BootOutcome {
    bool reached = false;
    std::string failure;  // why the run stopped without reaching the address
    std::uint64_t instructions = 0;
};

class AtariModel {
public:
    // OS entry points and vectors (Atari OS User's Manual; Mapping the Atari).
    static constexpr std::uint16_t ciov = 0xE456, siov = 0xE459, coldStart = 0xE477;
    // Where DOSVEC points after power-up without a DOS: the blackboard (self-test on an XL).
    static constexpr std::uint16_t blackboard = 0xE471;
    static constexpr std::uint16_t dosvec = 0x0A, memlo = 0x02E7, critic = 0x42, pokmsk = 0x10,
                                   sskctl = 0x0232;
    static constexpr std::uint16_t osMemlo = 0x0700;
    static constexpr std::uint16_t savmsc = 0x58, ramtopAddress = 0x6A, rowcrs = 0x54,
                                   colcrs = 0x55, ch = 0x02FC;
    static constexpr std::uint8_t noKey = 0xFF;
    // Keyboard codes of the digit keys 0-9.
    static constexpr std::uint8_t digitKeys[10] = {0x32, 0x1F, 0x1E, 0x1A, 0x18,
                                                   0x1D, 0x1B, 0x33, 0x35, 0x30};
    static constexpr int leftMargin = 2;

    AtariModel(const DiskImage& disk, const ModelOptions& options = {});
    ~AtariModel();

    // The OS boot: reads the boot sectors to their load address, calls the init address, jumps
    // to the load address + 6, and runs until `stopAddress` is about to execute.
    BootOutcome bootUntil(std::uint16_t stopAddress);
    // Runs on from where the last run stopped.
    BootOutcome continueUntil(std::uint16_t stopAddress);

    // Called before every instruction with its address (for watching INIT routines).
    std::function<void(std::uint16_t)> beforeInstruction;

    Memory& memory() { return *memory_; }
    const Memory& memory() const { return *memory_; }
    Cpu6502& cpu() { return cpu_; }
    const Cpu6502& cpu() const { return cpu_; }
    const AtariHardware& hardware() const { return *hardware_; }
    // The command frames drive 1 heard over POKEY (SIO calls are in sioRequests).
    const std::vector<SerialCommand>& serialCommands() const { return drive_.commands(); }
    std::uint16_t bootLoadAddress() const { return bootLoadAddress_; }
    const std::vector<SioRequest>& sioRequests() const { return sio_; }
    const std::vector<CioRequest>& cioRequests() const { return cio_; }
    std::size_t keysTyped() const { return keysTyped_; }
    std::uint16_t screenAddress() const;
    // A screen row as ASCII, from the screen codes at SAVMSC.
    std::string screenRow(int row) const;

private:
    bool runUntil(std::uint16_t stopAddress, BootOutcome& outcome);
    std::string answerEntryPoint();
    void answerSio();
    void answerCio();
    void putCharacters(const std::string& text);
    void clearScreen();
    void pressKeyWhenWaited();
    void openEditor();
    void useStackLikeTheOs();
    std::uint16_t word(std::uint16_t address) const;
    // Stores as the OS's SIO does: not into a ROM.
    void storeToRam(std::uint16_t address, std::span<const std::uint8_t> bytes);

    const DiskImage& disk_;
    ModelOptions options_;
    std::unique_ptr<Memory> memory_;
    Cpu6502 cpu_;
    SerialDrive drive_;
    std::unique_ptr<AtariHardware> hardware_;
    std::uint16_t bootLoadAddress_ = 0;
    std::vector<SioRequest> sio_;
    std::vector<CioRequest> cio_;
    std::string sioFailure_;
    std::size_t keysTyped_ = 0;
};

}  // namespace atr::test
