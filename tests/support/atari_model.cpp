#include "support/atari_model.h"

#include <algorithm>

namespace atr::test {

namespace {

// SIO device control block (Atari OS User's Manual, SIO).
constexpr std::uint16_t ddevic = 0x0300, dunit = 0x0301, dcomnd = 0x0302, dstats = 0x0303,
                        dbuf = 0x0304, dbyt = 0x0308, daux = 0x030A;
constexpr std::uint8_t statusDone = 0x01, statusTimeout = 0x8A, statusNak = 0x8B;
// CIO: the IOCBs at $0340, 16 bytes each.
constexpr std::uint16_t iocbBase = 0x0340;
constexpr std::uint8_t cioOpen = 0x03, cioPutCharacters = 0x0B;
constexpr std::uint8_t endOfLine = 0x9B, clearScreenCharacter = 0x7D;
// Absolute-mode instructions that read memory: LDA, LDX, LDY, CMP, BIT.
constexpr std::uint8_t absoluteReads[] = {0xAD, 0xAE, 0xAC, 0xCD, 0x2C};
// Where the model returns to after calling the boot init address.
constexpr std::uint16_t initReturn = 0xE4C0;
constexpr std::uint16_t screenBytes = 960;
// The OS and the interrupts it serves use this much stack below the caller's.
constexpr int osStackUse = 16;
// What the OS leaves in the shadows of IRQEN and SKCTL and in PBCTL (the command line high).
constexpr std::uint8_t osPokmsk = 0xC0, osSskctl = 0x13, osPbctl = 0x3C;

std::uint8_t screenCode(std::uint8_t atascii) {
    const std::uint8_t low = atascii & 0x7F;
    const std::uint8_t code = low < 32 ? low + 64 : low < 96 ? low - 32 : low;
    return static_cast<std::uint8_t>(code | (atascii & 0x80));
}

char asciiOf(std::uint8_t code) {
    const std::uint8_t low = code & 0x7F;
    const int atascii = low < 64 ? low + 32 : low < 96 ? low - 64 : low;
    return atascii >= 32 && atascii < 127 ? static_cast<char>(atascii) : '~';
}

SerialDriveOptions driveOptions(const ModelOptions& options) {
    SerialDriveOptions drive;
    drive.highSpeed = options.highSpeedDrive;
    drive.highSpeedIndex = options.highSpeedIndex;
    drive.badChecksums = options.badHighSpeedChecksums;
    return drive;
}

}  // namespace

AtariModel::AtariModel(const DiskImage& disk, const ModelOptions& options)
    : disk_(disk),
      options_(options),
      memory_(std::make_unique<Memory>()),
      cpu_(*memory_),
      drive_(disk, driveOptions(options)) {
    Memory& m = *memory_;
    m.fill(0);
    m[ramtopAddress] = options.ramtop;
    const std::uint16_t screen = static_cast<std::uint16_t>(options.ramtop * 256 - screenBytes);
    m[savmsc] = static_cast<std::uint8_t>(screen & 0xFF);
    m[savmsc + 1] = static_cast<std::uint8_t>(screen >> 8);
    m[0xFCD8] = !options.xlOperatingSystem ? 0x00 : options.altirraOs ? 0xA2 : 0x4C;
    m[ch] = noKey;
    m[0xFFFC] = coldStart & 0xFF;
    m[0xFFFD] = coldStart >> 8;
    m[dosvec] = blackboard & 0xFF;
    m[dosvec + 1] = blackboard >> 8;
    m[memlo] = osMemlo & 0xFF;
    m[memlo + 1] = osMemlo >> 8;
    m[pokmsk] = osPokmsk;
    m[sskctl] = osSskctl;
    m[AtariHardware::pbctl] = osPbctl;
    hardware_ = std::make_unique<AtariHardware>(
        m, cpu_, MachineOptions{options.xlOperatingSystem, options.ramtop == 0xA0}, drive_);
    hardware_->write(AtariHardware::irqen, osPokmsk);
    hardware_->write(AtariHardware::skctl, osSskctl);
}

AtariModel::~AtariModel() = default;

std::uint16_t AtariModel::word(std::uint16_t address) const {
    return static_cast<std::uint16_t>((*memory_)[address] | ((*memory_)[address + 1] << 8));
}

std::uint16_t AtariModel::screenAddress() const {
    return word(savmsc);
}

std::string AtariModel::screenRow(int row) const {
    std::string text;
    for (int column = 0; column < 40; ++column) {
        text +=
            asciiOf((*memory_)[static_cast<std::uint16_t>(screenAddress() + row * 40 + column)]);
    }
    return text;
}

BootOutcome AtariModel::bootUntil(std::uint16_t stopAddress) {
    BootOutcome outcome;
    if (disk_.sectorCount < 1 || disk_.sectorSize != 128) {
        outcome.failure = "not a disk of 128-byte sectors";
        return outcome;
    }
    const auto first = disk_.sector(1);
    const std::uint32_t bootSectors = first[1];
    bootLoadAddress_ = static_cast<std::uint16_t>(first[2] | (first[3] << 8));
    const std::uint16_t init = static_cast<std::uint16_t>(first[4] | (first[5] << 8));
    if (bootSectors == 0 || bootSectors > disk_.sectorCount ||
        bootLoadAddress_ + bootSectors * 128 > 0x10000) {
        outcome.failure = "boot sector 1 names no loadable boot sectors";
        return outcome;
    }
    for (std::uint32_t n = 1; n <= bootSectors; ++n) {
        storeToRam(static_cast<std::uint16_t>(bootLoadAddress_ + (n - 1) * 128), disk_.sector(n));
    }
    cpu_.sp = 0xFF;
    cpu_.p = Cpu6502::unused;  // the OS boots with interrupts on
    cpu_.push((initReturn - 1) >> 8);
    cpu_.push((initReturn - 1) & 0xFF);
    cpu_.pc = init;
    if (!runUntil(initReturn, outcome)) {
        outcome.failure = "boot init: " + outcome.failure;
        return outcome;
    }
    cpu_.pc = static_cast<std::uint16_t>(bootLoadAddress_ + 6);
    outcome.reached = runUntil(stopAddress, outcome);
    return outcome;
}

void AtariModel::storeToRam(std::uint16_t address, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint16_t at = static_cast<std::uint16_t>(address + i);
        if (hardware_->isRam(at)) (*memory_)[at] = bytes[i];
    }
}

BootOutcome AtariModel::continueUntil(std::uint16_t stopAddress) {
    BootOutcome outcome;
    outcome.reached = runUntil(stopAddress, outcome);
    return outcome;
}

void AtariModel::pressKeyWhenWaited() {
    Memory& m = *memory_;
    if (keysTyped_ >= options_.keys.size() || m[ch] != noKey || cpu_.pc > 0xFFFD) return;
    const std::uint16_t pc = cpu_.pc;
    const bool reads = std::find(std::begin(absoluteReads), std::end(absoluteReads), m[pc]) !=
                       std::end(absoluteReads);
    if (reads && (m[pc + 1] | m[pc + 2] << 8) == ch) m[ch] = options_.keys[keysTyped_++];
}

bool AtariModel::runUntil(std::uint16_t stopAddress, BootOutcome& outcome) {
    while (outcome.instructions < options_.instructionLimit) {
        if (cpu_.pc == stopAddress) return true;
        pressKeyWhenWaited();
        const std::string failure = answerEntryPoint();
        if (!failure.empty()) {
            outcome.failure = failure;
            return false;
        }
        if (cpu_.pc == stopAddress) return true;
        if (beforeInstruction) beforeInstruction(cpu_.pc);
        const std::uint16_t at = cpu_.pc;
        const Cpu6502::Step step = cpu_.step();
        ++outcome.instructions;
        if (!hardware_->failure().empty()) {
            outcome.failure = hardware_->failure();
            return false;
        }
        if (step != Cpu6502::Step::Ok) {
            char text[64];
            std::snprintf(text, sizeof text, "%s at $%04X",
                          step == Cpu6502::Step::Break ? "BRK" : "unknown opcode", at);
            outcome.failure = text;
            return false;
        }
    }
    outcome.failure = "instruction limit reached";
    return false;
}

std::string AtariModel::answerEntryPoint() {
    switch (cpu_.pc) {
        case siov:
            answerSio();
            break;
        case ciov:
            answerCio();
            break;
        case coldStart:
            return "cold start" + (sioFailure_.empty() ? "" : " after " + sioFailure_);
        default:
            return "";
    }
    useStackLikeTheOs();
    cpu_.returnFromSubroutine();
    return "";
}

// The real OS pushes return addresses and interrupt frames below the caller's stack.
void AtariModel::useStackLikeTheOs() {
    for (int i = 0; i < osStackUse; ++i) {
        (*memory_)[0x0100 + static_cast<std::uint8_t>(cpu_.sp - i)] = 0xA5;
    }
}

void AtariModel::answerSio() {
    Memory& m = *memory_;
    SioRequest request{m[dcomnd], word(dbuf), word(daux), statusNak};
    const std::uint16_t length = word(dbyt);
    char reason[96] = "";
    if (m[ddevic] != 0x31 || m[dunit] != 1) {
        request.status = statusTimeout;
        std::snprintf(reason, sizeof reason, "SIO to device $%02X unit %d", m[ddevic], m[dunit]);
    } else if (m[dstats] != 0x40) {
        std::snprintf(reason, sizeof reason, "SIO with direction $%02X", m[dstats]);
    } else if (request.command == 0x52 && length == 128 && request.sector >= 1 &&
               request.sector <= disk_.sectorCount && request.buffer + 128 <= 0x10000) {
        storeToRam(request.buffer, disk_.sector(request.sector));
        request.status = statusDone;
    } else if (request.command == 0x3F && options_.highSpeedDrive && length == 1) {
        m[request.buffer] = options_.highSpeedIndex;
        request.status = statusDone;
    } else {
        std::snprintf(reason, sizeof reason, "SIO command $%02X, %d bytes, sector %d",
                      request.command, length, request.sector);
    }
    if (request.status != statusDone && sioFailure_.empty()) sioFailure_ = reason;
    m[dstats] = request.status;
    cpu_.y = request.status;
    cpu_.setZeroNegative(request.status);
    sio_.push_back(request);
}

void AtariModel::answerCio() {
    Memory& m = *memory_;
    const std::uint16_t iocb = static_cast<std::uint16_t>(iocbBase + cpu_.x);
    CioRequest request{static_cast<std::uint8_t>(cpu_.x >> 4), m[iocb + 2], ""};
    const std::uint16_t buffer = word(iocb + 4);
    if (request.command == cioPutCharacters) {
        const std::uint16_t length = word(iocb + 8);
        for (std::uint16_t i = 0; i < length; ++i)
            request.text += static_cast<char>(m[buffer + i]);
        if (length == 0) request.text = std::string(1, static_cast<char>(cpu_.a));
        if (request.iocb == 0) putCharacters(request.text);
    } else if (request.command == cioOpen) {
        for (std::uint16_t i = 0; i < 16 && m[buffer + i] != endOfLine && m[buffer + i] != 0; ++i) {
            request.text += static_cast<char>(m[buffer + i]);
        }
        if (request.iocb == 0 && request.text == "E:") openEditor();
    }
    m[iocb + 3] = statusDone;
    cpu_.y = statusDone;
    cpu_.setZeroNegative(statusDone);
    cio_.push_back(request);
}

void AtariModel::openEditor() {
    Memory& m = *memory_;
    const std::uint16_t screen = static_cast<std::uint16_t>(m[ramtopAddress] * 256 - screenBytes);
    m[savmsc] = static_cast<std::uint8_t>(screen & 0xFF);
    m[savmsc + 1] = static_cast<std::uint8_t>(screen >> 8);
    clearScreen();
    m[colcrs + 1] = 0;
}

void AtariModel::clearScreen() {
    Memory& m = *memory_;
    std::fill(m.begin() + screenAddress(), m.begin() + screenAddress() + screenBytes, 0);
    m[rowcrs] = 0;
    m[colcrs] = leftMargin;
}

void AtariModel::putCharacters(const std::string& text) {
    Memory& m = *memory_;
    int row = m[rowcrs];
    int column = m[colcrs];
    for (char c : text) {
        const std::uint8_t atascii = static_cast<std::uint8_t>(c);
        if (atascii == clearScreenCharacter) {
            clearScreen();
            row = 0;
            column = leftMargin;
            continue;
        }
        if (atascii == endOfLine || column >= 40) {
            ++row;
            column = leftMargin;
            if (atascii == endOfLine) continue;
        }
        if (row < 24) m[screenAddress() + row * 40 + column] = screenCode(atascii);
        ++column;
    }
    m[rowcrs] = static_cast<std::uint8_t>(row);
    m[colcrs] = static_cast<std::uint8_t>(column);
}

}  // namespace atr::test
