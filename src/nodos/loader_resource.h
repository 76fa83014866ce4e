#pragma once
// The NoDOS loaders: our 6502 programs, each made into the loader resource the builder reads
// (the boot sectors assembled for page $04, then the parameter block with the relocation list).
#include <cstdint>
#include <span>
#include <vector>

#include "image/bytes.h"
#include "nodos/nodos_options.h"

namespace atr {

// The parsed parameter block; offsets are into the boot sectors, addresses lie in the stack page.
struct LoaderInfo {
    Bytes bytes;  // the whole resource
    std::uint32_t bootSectors = 0;
    std::uint32_t bootBytes = 0;
    std::vector<std::uint16_t> relocations;
    std::uint8_t flashOffset = 0;
    std::uint8_t mainEntryOffset = 0;
    std::uint16_t sectorVariable = 0;
    std::uint8_t stackPointer = 0;
    std::uint16_t reentryAddress = 0;
    std::uint8_t spinnerCallOffset = 0;  // 0: no spinner
    std::uint16_t spinnerOperand = 0;    // 0: no loading display
    std::uint16_t sectorInitOffset = 0;
    std::uint16_t progressRoutine = 0;  // 0: no progress bar

    // The loaders with a loading display keep a sector buffer behind their code.
    std::uint32_t workingBytes() const { return bootBytes + (spinnerOperand != 0 ? 128 : 0); }
};

// 274, 245, 275, 246, 248 or 249, by the options.
int loaderResourceNumber(const NoDosOptions& options);

// The resource bytes of loader `number`; empty when this build does not have it.
Bytes loaderResource(int number);

// Makes a resource from one loader linked at two origins `pageDelta` pages apart: every byte of
// the boot sectors that differs must differ by exactly that and holds a page number ($04-$08).
// Empty when the two links do not fit that rule.
Bytes composeLoaderResource(std::span<const std::uint8_t> atPage4,
                            std::span<const std::uint8_t> moved, std::uint32_t pageDelta);

// Parses a resource; fails with "NoDOS loader resource missing" when it is missing or malformed.
LoaderInfo readLoaderInfo(const Bytes& resource);

}  // namespace atr
