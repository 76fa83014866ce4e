/*
 * Copies the assembled menu and intro hook out of their resource arrays and writes this disk's
 * values into the copies at fixed offsets. The menu is filled in two passes: makeMenuProgram sets
 * the count and names and appends the screen, and fillMenuProgram adds the loader's values and
 * first sectors once the menu lies in its stream. The hook's own parameter block tells where its
 * operands are.
 */
#include "nodos/menu_program.h"

#include <algorithm>
#include <cstring>

#include "fs/atr_error.h"
#include "resources/intro_hook.h"
#include "resources/menu.h"

namespace atr {

namespace {

// The tables in the menu's block have ten entries: 13 + 10 = 23, 23 + 10 = 33 and 33 + 10 * 12 =
// 153, so an eleventh entry would overwrite the field behind.
constexpr std::size_t maxPrograms = 10;

// The parameter block behind the hook's stream bytes (resources/6502/intro_hook.s): their
// number, the offsets of the stack pointer and the reentry operands, then the 6-byte INIT segment
// that restores DOSVEC.
constexpr std::size_t hookParameterBytes = 9;
constexpr std::size_t hookStreamBytes = 0, hookStackOperand = 1, hookReentryOperand = 2,
                      hookRestoreSegment = 3, restoreSegmentBytes = 6;
constexpr std::size_t hookStreamSize = resources::intro_hook0.size() - hookParameterBytes;
// A block of another layout shows here.
static_assert(resources::intro_hook0[hookStreamSize + hookStreamBytes] == hookStreamSize);

constexpr const std::uint8_t* hookParameters() {
    return resources::intro_hook0.data() + hookStreamSize;
}
std::span<const std::uint8_t> hookStream() {
    return std::span(resources::intro_hook0).first(hookStreamSize);
}

}  // namespace

// The size is tested first, so memcmp does not read past the end of a short resource; 155 + 2 =
// 157 bytes is the least that passes.
void checkMenuResource(std::span<const std::uint8_t> resource) {
    // The disk reader needs the table; the menu itself also the display addresses behind it.
    const bool valid = resource.size() >= menu_block::progressRoutine + 2 &&
                       std::memcmp(resource.data() + menu_block::signature, "MENU", 4) == 0;
    if (!valid) throw AtrError("NoDOS menu resource missing");
}

Bytes makeMenuProgram(const std::vector<std::string>& names, const Bytes& screen) {
    const std::span<const std::uint8_t> resource = resources::menu0;
    checkMenuResource(resource);
    Bytes program(resource.begin(), resource.end());
    program[menu_block::count] = static_cast<std::uint8_t>(std::min(names.size(), maxPrograms));
    for (std::size_t k = 0; k < names.size() && k < maxPrograms; ++k) {
        // Longer names are cut to 12 bytes; behind a shorter one the resource's own bytes stay.
        const std::size_t length = std::min(names[k].size(), menu_block::nameBytes);
        std::copy_n(names[k].begin(), length,
                    program.begin() + menu_block::names + k * menu_block::nameBytes);
    }
    program.insert(program.end(), screen.begin(), screen.end());
    return program;
}

void fillMenuProgram(Bytes& stream, std::size_t menuOffset, const LoaderInfo& loader,
                     std::uint32_t loaderPage, const std::vector<std::uint32_t>& firstSectors) {
    std::uint8_t* block = stream.data() + menuOffset;
    // Page 8 with entry offset $10 gives $0810.
    putLe16(block + menu_block::loaderEntry, loaderPage * 256 + loader.mainEntryOffset);
    putLe16(block + menu_block::sectorVariable, loader.sectorVariable);
    block[menu_block::stackPointer] = loader.stackPointer;
    for (std::size_t k = 0; k < firstSectors.size() && k < maxPrograms; ++k) {
        // Sector 300 ($012C) is split into $2C in the low table and $01 in the high table, at the
        // same index.
        block[menu_block::sectorLow + k] = static_cast<std::uint8_t>(firstSectors[k] & 0xFF);
        block[menu_block::sectorHigh + k] = static_cast<std::uint8_t>(firstSectors[k] >> 8);
    }
    putLe16(block + menu_block::spinnerOperand, loader.spinnerOperand);
    putLe16(block + menu_block::progressRoutine, loader.progressRoutine);
}

AddressRange introHookRange() {
    const std::span<const std::uint8_t> stream = hookStream();
    // The stream begins directly with a segment's start and end address, without a $FFFF mark
    // before them.
    return {le16(stream.data()), le16(stream.data() + 2)};
}

Bytes introHookSegments(const LoaderInfo& loader) {
    const std::span<const std::uint8_t> stream = hookStream();
    Bytes bytes(stream.begin(), stream.end());
    // The parameter is an offset into the stream, not the value to store.
    bytes[hookParameters()[hookStackOperand]] = loader.stackPointer;
    putLe16(&bytes[hookParameters()[hookReentryOperand]], loader.reentryAddress);
    return bytes;
}

Bytes introHookRestoreSegment() {
    const std::uint8_t* segment = hookParameters() + hookRestoreSegment;
    return Bytes(segment, segment + restoreSegmentBytes);
}

}  // namespace atr
