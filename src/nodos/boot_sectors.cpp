/*
 * Builds boot sectors from a copy of the loader's first bootBytes bytes. Relocation and option
 * patches come first and the check byte last, since each patch alters the XOR. Later changes to
 * the bytes need sealBootSectors() again.
 */
#include "nodos/boot_sectors.h"

namespace atr {

namespace {

constexpr std::uint32_t assembledPage = 0x04;
constexpr std::uint8_t nop = 0xEA;
constexpr std::size_t checkByteFromEnd = 6;

// Overwriting in place keeps the length, so the other offsets in LoaderInfo stay valid.
void putNops(Bytes& boot, std::size_t offset) {
    for (std::size_t i = 0; i < 3; ++i)
        boot[offset + i] = nop;
}

}  // namespace

Bytes makeBootSectors(const LoaderInfo& loader, const BootPatches& patches) {
    Bytes boot(loader.bytes.begin(), loader.bytes.begin() + loader.bootBytes);
    for (std::uint16_t offset : loader.relocations) {
        // Listed bytes are high bytes of addresses: for page 6, a byte of $05 becomes $07.
        boot[offset] = static_cast<std::uint8_t>(boot[offset] + patches.page - assembledPage);
    }
    if (!patches.flash) putNops(boot, loader.flashOffset);
    if (loader.spinnerCallOffset != 0 && !patches.spinner) {
        putNops(boot, loader.spinnerCallOffset);
    }
    if (patches.initialSector) putLe16(&boot[loader.sectorInitOffset], *patches.initialSector);
    sealBootSectors(boot);
    return boot;
}

void sealBootSectors(Bytes& boot) {
    // The buffer must hold at least 6 bytes, or this subtraction wraps.
    const std::size_t checkOffset = boot.size() - checkByteFromEnd;
    // Cleared so that an earlier check byte does not enter the sum.
    boot[checkOffset] = 0;
    std::uint8_t sum = 0;
    for (std::uint8_t byte : boot)
        sum ^= byte;
    boot[checkOffset] = sum ^ bootCheckValue;
}

}  // namespace atr
