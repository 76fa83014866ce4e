#include "nodos/trace_values.h"

namespace atr {

namespace {

// Pointers the operating system keeps (Mapping the Atari): SAVMSC (screen), SDLSTL (display
// list), MEMTOP and MEMLO. None points into the loader while it works: the $0600 routine moves
// MEMLO above it.
constexpr std::uint16_t osPointers[] = {0x0058, 0x0230, 0x02E5, 0x02E7};

// Opcode groups of the 6502 (the low two bits) and the operation within them (the top three).
// Group 0 (-, BIT, JMP, JMP, STY, LDY, CPY, CPX) works on Y, the register left over below.
constexpr int groupA = 1;  // ORA AND EOR ADC STA LDA CMP SBC
constexpr int groupX = 2;  // ASL ROL LSR ROR STX LDX DEC INC
constexpr int operationAdd = 3, operationStore = 4, operationLoad = 5, operationCompare = 6,
              operationSubtract = 7;
constexpr int operationDecrement = 6, operationIncrement = 7;

TracedByte constant(std::uint32_t value) {
    return {TracedByte::Kind::Constant, static_cast<std::uint16_t>(value & 0xFF)};
}

TracedByte copyOf(std::uint32_t address) {
    return {TracedByte::Kind::CopyOf, static_cast<std::uint16_t>(address)};
}

TracedByte plus(const TracedByte& byte, int delta) {
    if (byte.kind != TracedByte::Kind::Constant) return {};
    return constant(static_cast<std::uint32_t>(byte.value + delta));
}

bool isZeroPage(char mode, std::uint32_t operand) {
    return mode == 'z' || (mode == 'A' && operand < 0x100);
}

bool isOsPointer(std::uint16_t address) {
    for (std::uint16_t pointer : osPointers) {
        if (pointer == address) return true;
    }
    return false;
}

}  // namespace

PathState PathState::atEntry() {
    PathState state;
    for (std::uint32_t i = 0; i < state.zeroPage_.size(); ++i)
        state.zeroPage_[i] = copyOf(i);
    return state;
}

void PathState::forgetZeroPage() {
    zeroPage_.fill(TracedByte{});
}

TracedByte PathState::load(char mode, std::uint32_t operand) const {
    if (mode == '#') return constant(operand);
    if (isZeroPage(mode, operand)) return zeroPage_[operand];
    if (mode == 'A') return copyOf(operand);
    const TracedByte& index = mode == 'x' ? x_ : y_;
    if ((mode == 'x' || mode == 'y') && index.kind == TracedByte::Kind::Constant) {
        return zeroPage_[(operand + index.value) & 0xFF];
    }
    return {};
}

void PathState::storeIndexed(std::uint32_t base, const TracedByte& index, const TracedByte& value) {
    if (index.kind != TracedByte::Kind::Constant) {
        forgetZeroPage();  // it may have written any of them
        return;
    }
    const std::uint32_t address = base + index.value;
    if (address < 0x100) zeroPage_[address] = value;
}

void PathState::store(std::uint32_t address, const TracedByte& value) {
    zeroPage_[address & 0xFF] = value;
}

// The implied instructions that change what is known; false for any other opcode.
bool PathState::stepImplied(std::uint8_t opcode) {
    switch (opcode) {
        case 0xAA:  // TAX
            x_ = a_;
            return true;
        case 0xA8:  // TAY
            y_ = a_;
            return true;
        case 0x8A:  // TXA
            a_ = x_;
            return true;
        case 0x98:  // TYA
            a_ = y_;
            return true;
        case 0xBA:  // TSX
            x_ = {};
            return true;
        case 0x68:  // PLA
            a_ = {};
            return true;
        case 0xE8:  // INX
            x_ = plus(x_, 1);
            return true;
        case 0xCA:  // DEX
            x_ = plus(x_, -1);
            return true;
        case 0xC8:  // INY
            y_ = plus(y_, 1);
            return true;
        case 0x88:  // DEY
            y_ = plus(y_, -1);
            return true;
        case 0x18:  // CLC
        case 0x38:  // SEC
            carry_ = constant(opcode == 0x38 ? 1 : 0);
            return true;
        case 0xD8:  // CLD
        case 0xF8:  // SED
            binaryMode_ = opcode == 0xD8;
            return true;
        case 0x28:  // PLP
        case 0x40:  // RTI
            carry_ = {};
            binaryMode_ = false;
            return true;
        default:
            return false;
    }
}

void PathState::step(std::uint8_t opcode, char mode, std::uint32_t operand) {
    if (stepImplied(opcode)) return;
    if (mode == 'a') {
        a_ = {};  // ASL A, ROL A, LSR A, ROR A
        carry_ = {};
        return;
    }
    if (mode == 'i' || mode == 'r' || mode == 'n' || mode == '?') return;
    const int group = opcode & 0x03;
    const int operation = opcode >> 5;
    TracedByte& target = group == groupA ? a_ : group == groupX ? x_ : y_;
    if (operation == operationLoad) {
        target = load(mode, operand);
    } else if (operation == operationStore) {
        writeMemory(mode, operand, target);
    } else if (group == groupA && (operation == operationAdd || operation == operationSubtract)) {
        addWithCarry(load(mode, operand), operation == operationSubtract);
    } else if (group == groupA) {
        if (operation == operationCompare) carry_ = {};
        if (operation != operationCompare) a_ = {};  // ORA AND EOR
    } else if (group == groupX) {                    // read-modify-write: shifts, DEC, INC
        const TracedByte old = load(mode, operand);
        if (operation < operationStore) carry_ = {};
        writeMemory(mode, operand,
                    operation == operationIncrement   ? plus(old, 1)
                    : operation == operationDecrement ? plus(old, -1)
                                                      : TracedByte{});
    } else if (operation >= operationCompare) {
        carry_ = {};  // CPY, CPX; BIT and JMP change nothing known
    }
}

// What a store or read-modify-write leaves in zero page.
void PathState::writeMemory(char mode, std::uint32_t operand, const TracedByte& value) {
    if (isZeroPage(mode, operand)) {
        store(operand, value);
    } else if (mode == 'x' || mode == 'X') {
        storeIndexed(mode == 'x' ? operand & 0xFF : operand, x_, value);
    } else if (mode == 'y' || mode == 'Y') {
        storeIndexed(mode == 'y' ? operand & 0xFF : operand, y_, value);
    }
}

// ADC and SBC: constant when A, the operand and the carry are, in binary mode.
void PathState::addWithCarry(const TracedByte& operand, bool subtract) {
    const bool known = binaryMode_ && a_.kind == TracedByte::Kind::Constant &&
                       operand.kind == TracedByte::Kind::Constant &&
                       carry_.kind == TracedByte::Kind::Constant;
    if (!known) {
        a_ = {};
        carry_ = {};
        return;
    }
    const std::uint32_t added = subtract ? 0xFFu - operand.value : operand.value;
    const std::uint32_t sum = a_.value + added + carry_.value;
    a_ = constant(sum);
    carry_ = constant(sum > 0xFF ? 1 : 0);
}

bool PathState::pointerAddress(char mode, std::uint8_t operand, std::uint8_t& address) const {
    if (mode == ')') {
        address = operand;
        return true;
    }
    if (x_.kind != TracedByte::Kind::Constant) return false;
    address = static_cast<std::uint8_t>(operand + x_.value);
    return true;
}

TracedPointer PathState::pointer(char mode, std::uint8_t operand) const {
    std::uint8_t at = 0;
    if (!pointerAddress(mode, operand, at)) return {};
    const TracedByte& low = zeroPage_[at];
    const TracedByte& high = zeroPage_[static_cast<std::uint8_t>(at + 1)];
    if (low.kind == TracedByte::Kind::Constant && high.kind == TracedByte::Kind::Constant) {
        return {TracedPointer::Kind::Constant,
                static_cast<std::uint16_t>(low.value | high.value << 8)};
    }
    const bool copied =
        low.kind == TracedByte::Kind::CopyOf && high.kind == TracedByte::Kind::CopyOf;
    if (copied && high.value == low.value + 1 && isOsPointer(low.value)) {
        return {TracedPointer::Kind::OsPointer, 0};
    }
    return {};
}

}  // namespace atr
