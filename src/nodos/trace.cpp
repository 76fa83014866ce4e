/*
 * Walks 6502 code without running it and lists the memory its instructions address. `analyseXex`
 * rebuilds memory segment by segment and starts a trace at each INIT address, then one at the run
 * address. Each trace is a `Tracer` that takes waiting addresses from a stack and follows each
 * until the path ends, adding branch targets and JSR return points as it goes. When pointers are
 * followed, a `PathState` travels with the path and tells where zero-page pointers lead.
 */
#include "nodos/trace.h"

#include <memory>
#include <string_view>

#include "nodos/trace_values.h"

using namespace std::string_view_literals;

namespace atr {

namespace {

// The letters: i implied, a accumulator, # immediate, z zero page, x and y zero page indexed, (
// for (zp,X), ) for (zp),Y, r relative, A absolute, X and Y absolute indexed, n indirect. The sv
// suffix matters for the first string: it keeps the leading $00, which would end a plain C string.
constexpr std::array<char, 256> makeOpcodeModes() {
    std::array<char, 256> modes{};
    for (char& mode : modes)
        mode = '?';
    struct Group {
        char mode;
        std::string_view opcodes;
    };
    // clang-format off
    constexpr Group groups[] = {
        {'i', "\x00\x08\x18\x28\x38\x40\x48\x58\x60\x68\x78\x88\x8A\x98\x9A\xA8\xAA\xB8\xBA\xC8\xCA"sv
              "\xD8\xE8\xEA\xF8"sv},
        {'a', "\x0A\x2A\x4A\x6A"sv},
        {'#', "\x09\x29\x49\x69\xA0\xA2\xA9\xC0\xC9\xE0\xE9"sv},
        {'z', "\x05\x06\x24\x25\x26\x45\x46\x65\x66\x84\x85\x86\xA4\xA5\xA6\xC4\xC5\xC6\xE4\xE5\xE6"sv},
        {'x', "\x15\x16\x35\x36\x55\x56\x75\x76\x94\x95\xB4\xB5\xD5\xD6\xF5\xF6"sv},
        {'y', "\x96\xB6"sv},
        {'(', "\x01\x21\x41\x61\x81\xA1\xC1\xE1"sv},
        {')', "\x11\x31\x51\x71\x91\xB1\xD1\xF1"sv},
        {'r', "\x10\x30\x50\x70\x90\xB0\xD0\xF0"sv},
        {'A', "\x0D\x0E\x20\x2C\x2D\x2E\x4C\x4D\x4E\x6D\x6E\x8C\x8D\x8E\xAC\xAD\xAE\xCC\xCD\xCE\xEC"
              "\xED\xEE"sv},
        {'X', "\x1D\x1E\x3D\x3E\x5D\x5E\x7D\x7E\x9D\xBC\xBD\xDD\xDE\xFD\xFE"sv},
        {'Y', "\x19\x39\x59\x79\x99\xB9\xBE\xD9\xF9"sv},
        {'n', "\x6C"sv},
    };
    // clang-format on
    for (const Group& group : groups) {
        // `char` may be signed, so without the cast opcodes from $80 up would become negative and
        // index outside the table.
        for (char opcode : group.opcodes)
            modes[static_cast<std::uint8_t>(opcode)] = group.mode;
    }
    return modes;
}

constexpr std::array<bool, 256> makeStoreOpcodes() {
    std::array<bool, 256> stores{};
    constexpr std::uint8_t opcodes[] = {
        0x81, 0x84, 0x85, 0x86, 0x8C, 0x8D, 0x8E, 0x91, 0x94, 0x95, 0x96, 0x99, 0x9D,  // stores
        0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E, 0x36, 0x3E, 0x46, 0x4E, 0x56, 0x5E,  // ASL ROL LSR
        0x66, 0x6E, 0x76, 0x7E, 0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE,  // ROR DEC INC
    };
    for (std::uint8_t opcode : opcodes)
        stores[opcode] = true;
    return stores;
}

// Opcode plus operand bytes. '?' falls into the default too, but `followPath` stops at such an
// opcode before using the length.
int instructionLength(char mode) {
    switch (mode) {
        case 'i':
        case 'a':
            return 1;
        case 'A':
        case 'X':
        case 'Y':
        case 'n':
            return 3;
        default:
            return 2;
    }
}

constexpr std::uint8_t jmpAbsolute = 0x4C;
constexpr std::uint8_t jsr = 0x20;
constexpr std::uint8_t brk = 0x00;
constexpr std::uint8_t rti = 0x40;
constexpr std::uint8_t rts = 0x60;
// Paths waiting with what they know; beyond this many the rest wait knowing nothing, which bounds
// the memory of a trace through data that decodes as code.
constexpr std::size_t maxWaitingStates = 1024;

// One trace from one entry point. It keeps references to both memory maps and to the access list,
// so these must outlive it.
class Tracer {
public:
    Tracer(const MemoryMap& loaded, const MemoryMap& image, bool duringLoad,
           std::vector<MemoryAccess>& accesses, bool followPointers)
        : loaded_(loaded),
          image_(image),
          duringLoad_(duringLoad),
          followPointers_(followPointers),
          accesses_(accesses) {}

    void run(std::uint32_t entry) {
        if (followPointers_) state_ = PathState::atEntry();
        push(entry, true);
        while (budget_ > 0 && !pending_.empty()) {
            Pending path = std::move(pending_.back());
            pending_.pop_back();
            if (path.state) {
                // Frees a place under `maxWaitingStates` for a later branch.
                --waitingStates_;
                state_ = *path.state;
            } else if (followPointers_) {
                // `state_` still holds what the previous path knew, which says nothing about this
                // one.
                state_ = PathState::unknown();
            }
            followPath(path.address);
        }
    }

private:
    struct Pending {
        std::uint32_t address;
        std::unique_ptr<PathState> state;  // null: nothing known (or not followed)
    };

    // A branch target continues with what the path knows; a JSR's return point knows nothing,
    // as the routine may have changed anything.
    void push(std::uint32_t address, bool keepState) {
        // A copy, because `state_` goes on changing along the path that did not branch.
        std::unique_ptr<PathState> state;
        if (followPointers_ && keepState && waitingStates_ < maxWaitingStates) {
            state = std::make_unique<PathState>(state_);
            ++waitingStates_;
        }
        pending_.push_back({address, std::move(state)});
    }

    // Follows one path until it ends; every step spends one instruction of the budget, so the
    // walk ends however the bytes decode.
    void followPath(std::uint32_t address) {
        // Leaving the loaded bytes ends a path, for example at a call into the operating system.
        // An address is decoded once per trace, with whatever state reached it first, so loops end
        // here.
        while (address <= 0xFFFF && loaded_[address] != 0 && !visited_[address] && budget_ > 0) {
            --budget_;
            const std::uint8_t opcode = image_[address];
            const char mode = opcodeModes[opcode];
            const int length = instructionLength(mode);
            // Tested before the operand is read: a three-byte instruction at $FFFE would reach
            // past the end of `image_`.
            if (mode == '?' || address + length - 1 > 0xFFFF) return;
            visited_[address] = true;
            const std::uint32_t operand = length == 3   ? le16(&image_[address + 1])
                                          : length == 2 ? image_[address + 1]
                                                        : 0;
            const std::uint32_t next = address + length;
            if (followPointers_) {
                // The pointer is looked up in the state before this instruction takes effect.
                if (mode == '(' || mode == ')') recordPointer(address, opcode, mode, operand);
                state_.step(opcode, mode, operand);
            }
            // JMP and JSR also have mode 'A', so they must be handled before the absolute modes,
            // or their targets would be recorded as data accesses.
            if (opcode == jmpAbsolute) {
                address = operand;
            } else if (opcode == jsr) {
                // The return point waits on the stack while the routine is followed, so the code
                // behind the call is traced even if the routine is not loaded.
                push(next, false);
                address = operand;
            } else if (mode == 'A' || mode == 'X' || mode == 'Y') {
                record(address, operand, opcode, mode != 'A');
                address = next;
            } else if (mode == 'n' || opcode == brk || opcode == rti || opcode == rts) {
                return;
            } else if (mode == 'r') {
                // The offset is signed and counts from the next instruction: a branch at $2000
                // with operand $FB goes to $2002 - 5 = $1FFD.
                push((next + static_cast<std::int8_t>(operand)) & 0xFFFF, true);
                address = next;
            } else {
                address = next;
            }
        }
    }

    void record(std::uint32_t address, std::uint32_t operand, std::uint8_t opcode, bool indexed,
                bool unknownTarget = false) {
        // Accesses beyond the limit are dropped, while the walk itself goes on.
        if (accesses_.size() >= maxAccessesPerFile) return;
        accesses_.push_back(
            {address, operand, storeOpcodes[opcode], indexed, duringLoad_, unknownTarget});
    }

    // An access through a zero-page pointer: where it goes when the path shows it; a store
    // through a pointer it cannot follow is recorded as such.
    void recordPointer(std::uint32_t address, std::uint8_t opcode, char mode,
                       std::uint32_t operand) {
        const std::uint8_t zeroPage = static_cast<std::uint8_t>(operand);
        const TracedPointer pointer = state_.pointer(mode, zeroPage);
        // Only (zp),Y adds an index to the pointer's address. In (zp,X) the index selects the
        // pointer, so the target is exact.
        const bool indexed = mode == ')';
        if (pointer.kind == TracedPointer::Kind::Constant) {
            record(address, pointer.address, opcode, indexed);
        } else if (pointer.kind == TracedPointer::Kind::Unknown && storeOpcodes[opcode]) {
            // Stays the bare operand when X is unknown, as `pointerAddress` then leaves it alone.
            // With operand $80 and X = 4 it becomes $84.
            std::uint8_t at = zeroPage;
            state_.pointerAddress(mode, zeroPage, at);
            record(address, at, opcode, indexed, true);
        }
    }

    const MemoryMap& loaded_;
    const MemoryMap& image_;
    const bool duringLoad_;
    const bool followPointers_;
    std::vector<MemoryAccess>& accesses_;
    std::vector<Pending> pending_;
    PathState state_;
    // How many entries of `pending_` carry a state; `push` and `run` must keep it in step.
    std::size_t waitingStates_ = 0;
    std::array<bool, 0x10000> visited_{};
    // Shared by all paths of the trace, not granted to each.
    std::size_t budget_ = traceInstructionBudget;
};

}  // namespace

const std::array<char, 256> opcodeModes = makeOpcodeModes();
const std::array<bool, 256> storeOpcodes = makeStoreOpcodes();

void traceCode(const MemoryMap& loaded, const MemoryMap& image, std::uint32_t entry,
               bool duringLoad, std::vector<MemoryAccess>& accesses, bool followPointers) {
    // On the heap because `visited_` alone has 65536 entries. A new tracer starts with none
    // visited, so code shared by two INIT routines is recorded for both.
    auto tracer = std::make_unique<Tracer>(loaded, image, duringLoad, accesses, followPointers);
    tracer->run(entry);
}

std::vector<MemoryAccess> analyseXex(const XexFile& file, bool isIntro) {
    auto image = std::make_unique<MemoryMap>();
    auto loaded = std::make_unique<MemoryMap>();
    image->fill(0);
    loaded->fill(0);
    std::vector<MemoryAccess> accesses;
    for (const XexSegment& segment : file.segments) {
        // Later segments overwrite earlier ones, so an INIT routine is traced over memory as it
        // stands when its segment arrives.
        for (std::uint32_t i = 0; i < segment.length(); ++i) {
            (*image)[segment.start + i] = file.bytes[segment.dataOffset + i];
            (*loaded)[segment.start + i] = 1;
        }
        if (setsVector(segment, initVector)) {
            // Taken from `image`, then zeroed there, so this address does not linger for later
            // segments.
            const std::uint32_t initAddress = le16(&(*image)[initVector]);
            (*image)[initVector] = 0;
            (*image)[initVector + 1] = 0;
            traceCode(*loaded, *image, initAddress, true, accesses, true);
        }
    }
    // Runs over the complete image, and without following pointers, unlike the INIT traces.
    traceCode(*loaded, *image, file.runAddress, isIntro, accesses);
    return accesses;
}

}  // namespace atr
