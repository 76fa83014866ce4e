#pragma once
// Which absolute addresses a program's 6502 code touches while the NoDOS loader is still in
// memory (INIT routines, the intro), found by following the code from its entry points.
#include <array>
#include <cstdint>
#include <vector>

#include "nodos/xex.h"

namespace atr {

struct MemoryAccess {
    std::uint32_t codeAddress = 0;  // the instruction's opcode
    // The operand; the base address for indexed modes; for an access through a zero-page
    // pointer in INIT code the address the pointer holds, or the pointer's own address when the
    // trace cannot tell where it points (`unknownTarget`).
    std::uint32_t target = 0;
    bool isWrite = false;
    bool isIndexed = false;
    bool duringLoad = false;  // reached from an INIT vector, or code of the intro
    bool unknownTarget = false;
};

using MemoryMap = std::array<std::uint8_t, 0x10000>;

// Addressing mode letter per opcode for the documented NMOS instructions, '?' for the rest.
extern const std::array<char, 256> opcodeModes;
// Opcodes that write memory: the stores and the read-modify-write instructions.
extern const std::array<bool, 256> storeOpcodes;

inline constexpr std::size_t traceInstructionBudget = 300000;
inline constexpr std::size_t maxAccessesPerFile = 200000;

// Follows the code from `entry` over `image` where `loaded` is not 0, appending to `accesses`.
// With `followPointers` it also records the accesses through zero-page pointers ((zp),Y and
// (zp,X)) whose address the path shows, and the stores through pointers it cannot follow;
// pointers the operating system keeps (screen, display list, MEMLO, MEMTOP) are left out.
void traceCode(const MemoryMap& loaded, const MemoryMap& image, std::uint32_t entry,
               bool duringLoad, std::vector<MemoryAccess>& accesses, bool followPointers = false);

// Loads the segments in file order, tracing each INIT routine (following its pointers) as its
// segment arrives, then the run address (counted as during the load only for the intro).
std::vector<MemoryAccess> analyseXex(const XexFile& file, bool isIntro);

}  // namespace atr
