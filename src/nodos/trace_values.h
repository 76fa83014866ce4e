#pragma once
// What the trace knows, along one path through INIT code, about the registers and the zero-page
// bytes: a constant, a copy of the byte at a fixed address as the code found it there, or
// nothing. Enough to tell where a store through a zero-page pointer goes.
#include <array>
#include <cstdint>

namespace atr {

struct TracedByte {
    enum class Kind : std::uint8_t { Unknown, Constant, CopyOf };
    Kind kind = Kind::Unknown;
    std::uint16_t value = 0;  // the constant, or the address the byte was copied from
};

// Where a zero-page pointer points, as far as the path shows.
struct TracedPointer {
    // OsPointer: a pointer the operating system keeps (screen, display list, MEMLO, MEMTOP),
    // which never points into the loader while it works.
    enum class Kind { Unknown, Constant, OsPointer };
    Kind kind = Kind::Unknown;
    std::uint16_t address = 0;  // the constant
};

class PathState {
public:
    // At an entry point: the zero page holds what the operating system left there.
    static PathState atEntry();
    // Where nothing is known, as behind a JSR.
    static PathState unknown() { return PathState(); }

    // The effect of the instruction at the head of the path on what is known.
    void step(std::uint8_t opcode, char mode, std::uint32_t operand);
    // The pointer an instruction in mode '(' ((zp,X)) or ')' ((zp),Y) uses.
    TracedPointer pointer(char mode, std::uint8_t operand) const;
    // The zero-page address of that pointer; false when X is not known for (zp,X).
    bool pointerAddress(char mode, std::uint8_t operand, std::uint8_t& address) const;

private:
    bool stepImplied(std::uint8_t opcode);
    void writeMemory(char mode, std::uint32_t operand, const TracedByte& value);
    void store(std::uint32_t address, const TracedByte& value);
    void storeIndexed(std::uint32_t base, const TracedByte& index, const TracedByte& value);
    void forgetZeroPage();
    TracedByte load(char mode, std::uint32_t operand) const;
    void addWithCarry(const TracedByte& operand, bool subtract);

    TracedByte a_, x_, y_;
    TracedByte carry_;  // a constant 0 or 1
    // The decimal flag is clear, as the OS calls INIT routines and as routines leave it; only
    // SED, PLP and RTI on the path make it unknown.
    bool binaryMode_ = true;
    std::array<TracedByte, 256> zeroPage_{};
};

}  // namespace atr
