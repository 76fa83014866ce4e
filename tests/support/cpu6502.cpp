/*
 * Interprets 6502 machine code one instruction at a time. The opcode is looked up in a table built
 * from the text list below, its addressing mode is turned into a target address, and one switch
 * carries out the operation on a reference to the operand. That operand lives in plain memory or,
 * on pages mapped to a bus, in a local copy that is read before the switch and written back after
 * it. BRK and opcodes that are not in the list stop the step with the program counter back on the
 * opcode.
 */
#include "support/cpu6502.h"

#include <sstream>
#include <string>

namespace atr::test {

namespace {

// clang-format off
enum Op {
    // The order must match opNames, and BCC to BVS must keep their places, because the branch code
    // in step() indexes a table by the distance from BCC.
    ADC, AND, ASL, BCC, BCS, BEQ, BIT, BMI, BNE, BPL, BRK, BVC, BVS, CLC, CLD, CLI, CLV, CMP,
    CPX, CPY, DEC, DEX, DEY, EOR, INC, INX, INY, JMP, JSR, LDA, LDX, LDY, LSR, NOP, ORA, PHA,
    PHP, PLA, PLP, ROL, ROR, RTI, RTS, SBC, SEC, SED, SEI, STA, STX, STY, TAX, TAY, TSX, TXA,
    // Being last, NONE equals the number of mnemonics and sizes the name table; it also marks
    // opcodes that have no entry.
    TXS, TYA, NONE,
};
const char* const opNames =
    "ADC AND ASL BCC BCS BEQ BIT BMI BNE BPL BRK BVC BVS CLC CLD CLI CLV CMP "
    "CPX CPY DEC DEX DEY EOR INC INX INY JMP JSR LDA LDX LDY LSR NOP ORA PHA "
    "PHP PLA PLP ROL ROR RTI RTS SBC SEC SED SEI STA STX STY TAX TAY TSX TXA "
    "TXS TYA";

// Each mnemonic, then its opcodes as "hex.mode", the mode letters being:
// i implied, a accumulator, # immediate, z zero page, x/y zero page indexed, ( (zp,X), ) (zp),Y,
// r relative, A absolute, X/Y absolute indexed, n indirect.
const char* const opcodeList =
    "ADC 69.# 65.z 75.x 6D.A 7D.X 79.Y 61.( 71.) AND 29.# 25.z 35.x 2D.A 3D.X 39.Y 21.( 31.) "
    "ASL 0A.a 06.z 16.x 0E.A 1E.X BCC 90.r BCS B0.r BEQ F0.r BIT 24.z 2C.A BMI 30.r BNE D0.r BPL 10.r "
    "BRK 00.i BVC 50.r BVS 70.r CLC 18.i CLD D8.i CLI 58.i CLV B8.i "
    "CMP C9.# C5.z D5.x CD.A DD.X D9.Y C1.( D1.) CPX E0.# E4.z EC.A CPY C0.# C4.z CC.A "
    "DEC C6.z D6.x CE.A DE.X DEX CA.i DEY 88.i EOR 49.# 45.z 55.x 4D.A 5D.X 59.Y 41.( 51.) "
    "INC E6.z F6.x EE.A FE.X INX E8.i INY C8.i JMP 4C.A 6C.n JSR 20.A "
    "LDA A9.# A5.z B5.x AD.A BD.X B9.Y A1.( B1.) LDX A2.# A6.z B6.y AE.A BE.Y LDY A0.# A4.z B4.x AC.A BC.X "
    "LSR 4A.a 46.z 56.x 4E.A 5E.X NOP EA.i ORA 09.# 05.z 15.x 0D.A 1D.X 19.Y 01.( 11.) "
    "PHA 48.i PHP 08.i PLA 68.i PLP 28.i ROL 2A.a 26.z 36.x 2E.A 3E.X ROR 6A.a 66.z 76.x 6E.A 7E.X "
    "RTI 40.i RTS 60.i SBC E9.# E5.z F5.x ED.A FD.X F9.Y E1.( F1.) SEC 38.i SED F8.i SEI 78.i "
    "STA 85.z 95.x 8D.A 9D.X 99.Y 81.( 91.) STX 86.z 96.y 8E.A STY 84.z 94.x 8C.A "
    "TAX AA.i TAY A8.i TSX BA.i TXA 8A.i TXS 9A.i TYA 98.i";
// clang-format on

struct Decoded {
    Op op = NONE;
    char mode = '?';
};

// Turns the text list into a table with one entry per opcode byte. A mnemonic sets the current
// operation, and the opcode tokens after it are filed under it until the next mnemonic. Bytes that
// the list leaves out keep NONE.
struct DecodeTable {
    std::array<Decoded, 256> entries;

    DecodeTable() {
        std::istringstream names(opNames);
        std::string name;
        std::array<std::string, NONE> byOp;
        for (int op = 0; op < NONE && names >> name; ++op)
            byOp[op] = name;
        std::istringstream list(opcodeList);
        std::string token;
        Op current = NONE;
        while (list >> token) {
            // Opcode tokens have four characters with a dot in third place, such as "6D.A", which
            // files 0x6D as absolute. Mnemonics have three letters, so the two cannot be confused.
            if (token.size() == 4 && token[2] == '.') {
                entries[std::stoi(token.substr(0, 2), nullptr, 16)] = {current, token[3]};
                continue;
            }
            for (int op = 0; op < NONE; ++op) {
                if (byOp[op] == token) current = static_cast<Op>(op);
            }
        }
    }
};

const DecodeTable& decodeTable() {
    // Built on first use and then shared by every CPU object.
    static const DecodeTable table;
    return table;
}

// Tells whether an operation needs its operand's value. Stores must not read a device first, since
// a read can have side effects, and jumps use only the address. Implied operations also get true
// here, but they never have a bus.
bool readsData(Op op) {
    switch (op) {
        case STA:
        case STX:
        case STY:
        case JMP:
        case JSR:
            return false;
        default:
            return true;
    }
}

// Tells whether the operand goes back to the bus. The shifts, DEC and INC are in this list and
// also count as readers, so on a device page they do one read and one write.
bool writesData(Op op) {
    switch (op) {
        case STA:
        case STX:
        case STY:
        case ASL:
        case ROL:
        case LSR:
        case ROR:
        case DEC:
        case INC:
            return true;
        default:
            return false;
    }
}

}  // namespace

Cpu6502::Cpu6502(Memory& memory) : memory_(memory) {}

void Cpu6502::mapPages(std::uint8_t first, std::uint8_t last, Bus* bus) {
    // The range includes both ends. The counter is an int because an 8-bit one could never pass a
    // last page of 0xFF. A null bus makes step() use plain memory for the page.
    for (int page = first; page <= last; ++page)
        pageBus_[page] = bus;
}

std::uint16_t Cpu6502::word(std::uint16_t address) const {
    // The address of the high byte wraps, so a word at $FFFF takes its high byte from $0000.
    return static_cast<std::uint16_t>(memory_[address] |
                                      (memory_[static_cast<std::uint16_t>(address + 1)] << 8));
}

std::uint16_t Cpu6502::fetchWord() {
    const std::uint16_t value = word(pc);
    pc = static_cast<std::uint16_t>(pc + 2);
    return value;
}

void Cpu6502::push(std::uint8_t value) {
    // The stack pointer names the next free byte in page one: a push stores and then moves down, a
    // pull moves up and then reads.
    memory_[0x0100 + sp--] = value;
}

std::uint8_t Cpu6502::pull() {
    return memory_[0x0100 + ++sp];
}

void Cpu6502::returnFromSubroutine() {
    const std::uint8_t low = pull();
    const std::uint8_t high = pull();
    // JSR saves the address of its own last byte, so one is added to reach the next instruction.
    pc = static_cast<std::uint16_t>(((high << 8) | low) + 1);
}

void Cpu6502::setZeroNegative(std::uint8_t value) {
    // Negative is copied straight from bit 7 of the value, which works because the flag has the
    // same bit position.
    p = static_cast<std::uint8_t>((p & ~(zero | negative)) | (value == 0 ? zero : 0) |
                                  (value & negative));
}

// Fetches the operand bytes, moving the program counter past them, and returns the address the
// instruction works on. Pointers in memory are read directly, not through a mapped bus.
std::uint16_t Cpu6502::address(char mode) {
    switch (mode) {
        case '#':
            // An immediate operand is its own target: the byte after the opcode.
            return pc++;
        case 'z':
            return fetch();
        case 'x':
            // Zero page indexing stays in page zero: $F0 with X = $20 gives $10, not $0110.
            return static_cast<std::uint8_t>(fetch() + x);
        case 'y':
            return static_cast<std::uint8_t>(fetch() + y);
        case 'A':
            return fetchWord();
        case 'X':
            return static_cast<std::uint16_t>(fetchWord() + x);
        case 'Y':
            return static_cast<std::uint16_t>(fetchWord() + y);
        case '(': {
            const std::uint8_t pointer = static_cast<std::uint8_t>(fetch() + x);
            // The pointer's high byte also comes from page zero, so a pointer at $FF continues at
            // $00.
            return static_cast<std::uint16_t>(memory_[pointer] |
                                              (memory_[std::uint8_t(pointer + 1)] << 8));
        }
        case ')': {
            const std::uint8_t pointer = fetch();
            const std::uint16_t base = static_cast<std::uint16_t>(
                memory_[pointer] | (memory_[std::uint8_t(pointer + 1)] << 8));
            return static_cast<std::uint16_t>(base + y);
        }
        case 'n': {
            // The NMOS 6502 takes the high byte from the same page as the low byte.
            const std::uint16_t pointer = fetchWord();
            // For JMP ($10FF) the low byte comes from $10FF and the high byte from $1000.
            const std::uint16_t highAt =
                static_cast<std::uint16_t>((pointer & 0xFF00) | ((pointer + 1) & 0x00FF));
            return static_cast<std::uint16_t>(memory_[pointer] | (memory_[highAt] << 8));
        }
        default:
            return 0;
    }
}

void Cpu6502::branch(bool taken) {
    // The offset is fetched even when the branch is not taken, so that execution goes on after it.
    // It counts from the next instruction: an offset of $FE (-2) branches to itself.
    const std::int8_t offset = static_cast<std::int8_t>(fetch());
    if (taken) pc = static_cast<std::uint16_t>(pc + offset);
}

void Cpu6502::compare(std::uint8_t reg, std::uint8_t value) {
    // Carry set means that no borrow was needed, i.e. the register is at least the value, both
    // unsigned.
    p = static_cast<std::uint8_t>((p & ~carry) | (reg >= value ? carry : 0));
    setZeroNegative(static_cast<std::uint8_t>(reg - value));
}

void Cpu6502::addWithCarry(std::uint8_t value) {
    const int carryIn = p & carry;
    int sum = a + value + carryIn;
    // Signed overflow: both operands have the same sign and the binary sum has the other, as in
    // $50 + $50 = $A0. It is worked out before any decimal correction.
    const bool overflows = (~(a ^ value) & (a ^ sum) & 0x80) != 0;
    if (p & decimal) {
        // Each digit that passes 9 is pushed on by 6 to carry into the next. $58 + $46 with carry
        // in: the low digits give 15, corrected to $15, so the sum is $A5; adding $60 makes $105,
        // which leaves $05 and sets carry.
        int low = (a & 0x0F) + (value & 0x0F) + carryIn;
        if (low > 9) low += 6;
        sum = (a & 0xF0) + (value & 0xF0) + (low > 0x0F ? 0x10 : 0) + (low & 0x0F);
        if (sum > 0x9F) sum += 0x60;
    }
    p = static_cast<std::uint8_t>((p & ~(carry | overflow)) | (sum > 0xFF ? carry : 0) |
                                  (overflows ? overflow : 0));
    a = static_cast<std::uint8_t>(sum);
    setZeroNegative(a);
}

void Cpu6502::subtractWithCarry(std::uint8_t value) {
    if (!(p & decimal)) {
        // Subtracting is adding the complement, with carry standing for "no borrow": $50 - $30
        // with carry set is $50 + $CF + 1 = $120, so A is $20 and carry stays set.
        addWithCarry(static_cast<std::uint8_t>(~value));
        return;
    }
    const int borrow = (p & carry) ? 0 : 1;
    const int binary = a - value - borrow;
    const bool overflows = ((a ^ value) & (a ^ binary) & 0x80) != 0;
    // Works digit by digit, borrowing 10 where a digit goes below zero. $42 - $17 with carry set:
    // 2 - 7 = -5 becomes 5, and the high digit 4 - 1 drops to 2, giving $25. Carry and overflow
    // come from the binary difference.
    int low = (a & 0x0F) - (value & 0x0F) - borrow;
    int high = (a >> 4) - (value >> 4);
    if (low < 0) {
        low += 10;
        --high;
    }
    if (high < 0) high += 10;
    p = static_cast<std::uint8_t>((p & ~(carry | overflow)) | (binary >= 0 ? carry : 0) |
                                  (overflows ? overflow : 0));
    a = static_cast<std::uint8_t>((high << 4) | (low & 0x0F));
    setZeroNegative(a);
}

// Shared by the accumulator and memory forms; returns the new value and leaves storing it to the
// caller. The carry flag is bit 0, so it can be moved in and out as a plain 0 or 1.
std::uint8_t Cpu6502::shift(std::uint8_t op, std::uint8_t value) {
    const int carryIn = p & carry;
    int result = 0;
    int carryOut = 0;
    switch (op) {
        case ASL:
            carryOut = value >> 7;
            result = value << 1;
            break;
        case ROL:
            carryOut = value >> 7;
            result = (value << 1) | carryIn;
            break;
        case LSR:
            carryOut = value & 1;
            result = value >> 1;
            break;
        default:  // ROR
            carryOut = value & 1;
            result = (value >> 1) | (carryIn << 7);
            break;
    }
    p = static_cast<std::uint8_t>((p & ~carry) | carryOut);
    setZeroNegative(static_cast<std::uint8_t>(result));
    return static_cast<std::uint8_t>(result);
}

Cpu6502::Step Cpu6502::step() {
    // Steps that end in BRK or an unknown opcode are counted too.
    ++steps;
    const std::uint16_t opcodeAddress = pc;
    const Decoded decoded = decodeTable().entries[fetch()];
    const Op op = decoded.op;
    const char mode = decoded.mode;
    if (op == NONE) {
        // Puts the program counter back, so the caller can see which byte stopped the run.
        pc = opcodeAddress;
        return Step::UnknownOpcode;
    }
    if (mode == 'r') {
        // Indexed in enum order from BCC to BVS. BIT and BRK lie in between and hold false only to
        // keep the places; neither has relative mode.
        const bool taken[] = {
            !(p & carry), (p & carry) != 0, (p & zero) != 0, false,           (p & negative) != 0,
            !(p & zero),  !(p & negative),  false,           !(p & overflow), (p & overflow) != 0,
        };
        branch(taken[op - BCC]);
        return Step::Ok;
    }
    if (mode == 'a') {
        a = shift(op, a);
        return Step::Ok;
    }
    // Implied instructions get a dummy target of 0; their cases below do not touch the operand.
    const std::uint16_t target = (mode == 'i') ? 0 : address(mode);
    Bus* const bus = (mode == 'i' || mode == '#') ? nullptr : pageBus_[target >> 8];
    std::uint8_t data = 0;
    // A device is read once at most, before the switch, and not at all for stores.
    if (bus != nullptr && readsData(op)) data = bus->read(target);
    // On plain memory the reference is the cell itself, so an assignment in the switch is already
    // the store. On a bus it is the local copy.
    std::uint8_t& m = bus != nullptr ? data : memory_[target];
    switch (op) {
        case ADC:
            addWithCarry(m);
            break;
        case SBC:
            subtractWithCarry(m);
            break;
        case AND:
            a &= m;
            setZeroNegative(a);
            break;
        case ORA:
            a |= m;
            setZeroNegative(a);
            break;
        case EOR:
            a ^= m;
            setZeroNegative(a);
            break;
        case ASL:
        case ROL:
        case LSR:
        case ROR:
            m = shift(op, m);
            break;
        case BIT:
            // Negative and overflow are copied from bits 7 and 6 of the operand; only zero depends
            // on A.
            p = static_cast<std::uint8_t>((p & ~(overflow | negative | zero)) |
                                          (m & (overflow | negative)) | ((a & m) == 0 ? zero : 0));
            break;
        case CMP:
            compare(a, m);
            break;
        case CPX:
            compare(x, m);
            break;
        case CPY:
            compare(y, m);
            break;
        case DEC:
            --m;
            setZeroNegative(m);
            break;
        case INC:
            ++m;
            setZeroNegative(m);
            break;
        case DEX:
            setZeroNegative(--x);
            break;
        case DEY:
            setZeroNegative(--y);
            break;
        case INX:
            setZeroNegative(++x);
            break;
        case INY:
            setZeroNegative(++y);
            break;
        case LDA:
            a = m;
            setZeroNegative(a);
            break;
        case LDX:
            x = m;
            setZeroNegative(x);
            break;
        case LDY:
            y = m;
            setZeroNegative(y);
            break;
        case STA:
            m = a;
            break;
        case STX:
            m = x;
            break;
        case STY:
            m = y;
            break;
        case TAX:
            x = a;
            setZeroNegative(x);
            break;
        case TAY:
            y = a;
            setZeroNegative(y);
            break;
        case TXA:
            a = x;
            setZeroNegative(a);
            break;
        case TYA:
            a = y;
            setZeroNegative(a);
            break;
        case TSX:
            x = sp;
            setZeroNegative(x);
            break;
        // Unlike the other transfers, TXS leaves the flags alone.
        case TXS:
            sp = x;
            break;
        case PHA:
            push(a);
            break;
        case PHP:
            push(p | breakFlag | unused);
            break;
        case PLA:
            a = pull();
            setZeroNegative(a);
            break;
        case PLP:
            p = static_cast<std::uint8_t>(pull() | unused);
            break;
        case CLC:
            p &= ~carry;
            break;
        case SEC:
            p |= carry;
            break;
        case CLD:
            p &= ~decimal;
            break;
        case SED:
            p |= decimal;
            break;
        case CLI:
            p &= ~interrupt;
            break;
        case SEI:
            p |= interrupt;
            break;
        case CLV:
            p &= ~overflow;
            break;
        case NOP:
            break;
        case JMP:
            pc = target;
            break;
        case JSR: {
            // The program counter is already past the operand. A JSR at $2000 pushes $2002, high
            // byte first, and RTS then goes on at $2003.
            const std::uint16_t last = static_cast<std::uint16_t>(pc - 1);
            push(static_cast<std::uint8_t>(last >> 8));
            push(static_cast<std::uint8_t>(last & 0xFF));
            pc = target;
            break;
        }
        case RTS:
            returnFromSubroutine();
            break;
        case RTI: {
            p = static_cast<std::uint8_t>(pull() | unused);
            // Pulled in a statement of its own, because C++ does not fix which side of the | below
            // runs first. The address is used as it is, without the extra one that RTS adds.
            const std::uint8_t low = pull();
            pc = static_cast<std::uint16_t>(low | (pull() << 8));
            break;
        }
        case BRK:
            // BRK takes no interrupt here: nothing is pushed and no vector is read; the caller is
            // told instead.
            pc = opcodeAddress;
            return Step::Break;
        default:
            pc = opcodeAddress;
            return Step::UnknownOpcode;
    }
    // Only now does a result reach the device, in a single write.
    if (bus != nullptr && writesData(op)) bus->write(target, data);
    return Step::Ok;
}

}  // namespace atr::test
