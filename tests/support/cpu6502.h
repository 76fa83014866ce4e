#pragma once
// A 6502 with the documented NMOS instructions, for running our loaders in tests. It counts no
// cycles and knows no interrupts; the Atari model around it answers the OS entry points.
#include <array>
#include <cstdint>

namespace atr::test {

using Memory = std::array<std::uint8_t, 0x10000>;

// Memory-mapped hardware: the data reads and writes of instructions on the pages given to
// Cpu6502::mapPages go here instead of to memory (opcode and operand fetches, the stack and the
// pointers of indirect modes do not).
class Bus {
public:
    virtual ~Bus() = default;
    virtual std::uint8_t read(std::uint16_t address) = 0;
    virtual void write(std::uint16_t address, std::uint8_t value) = 0;
};

class Cpu6502 {
public:
    enum class Step { Ok, UnknownOpcode, Break };

    // Status flag bits.
    static constexpr std::uint8_t carry = 0x01, zero = 0x02, interrupt = 0x04, decimal = 0x08,
                                  breakFlag = 0x10, unused = 0x20, overflow = 0x40, negative = 0x80;

    explicit Cpu6502(Memory& memory);

    // Executes the instruction at pc.
    Step step();

    // Routes the pages first..last to `bus` (nullptr: back to memory).
    void mapPages(std::uint8_t first, std::uint8_t last, Bus* bus);

    void push(std::uint8_t value);
    std::uint8_t pull();
    // What RTS does, for entry points answered by the model.
    void returnFromSubroutine();
    void setZeroNegative(std::uint8_t value);

    std::uint16_t pc = 0;
    std::uint8_t a = 0, x = 0, y = 0, sp = 0xFF, p = unused | interrupt;
    std::uint64_t steps = 0;  // instructions executed, the clock of the hardware on the bus

private:
    std::uint16_t word(std::uint16_t address) const;
    std::uint8_t fetch() { return memory_[pc++]; }
    std::uint16_t fetchWord();
    std::uint16_t address(char mode);
    void branch(bool taken);
    void compare(std::uint8_t reg, std::uint8_t value);
    void addWithCarry(std::uint8_t value);
    void subtractWithCarry(std::uint8_t value);
    std::uint8_t shift(std::uint8_t opcodeGroup, std::uint8_t value);
    bool executeSpecial(std::uint8_t opcode);
    bool executeGroup(std::uint8_t opcode);

    Memory& memory_;
    std::array<Bus*, 256> pageBus_{};
};

}  // namespace atr::test
