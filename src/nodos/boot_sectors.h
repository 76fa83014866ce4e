#pragma once
// The loader's boot sectors as they go onto a NoDOS disk: relocated to the chosen page, patched
// for the options and sealed with the check byte.
#include <cstdint>
#include <optional>

#include "image/bytes.h"
#include "nodos/loader_resource.h"

namespace atr {

struct BootPatches {
    std::uint32_t page = 0;
    bool flash = true;
    bool spinner = true;  // only for loaders that have one
    // The last sector already read when the loader starts (with a loading picture); empty: the
    // last boot sector.
    std::optional<std::uint32_t> initialSector;
};

inline constexpr std::uint8_t bootCheckValue = 0x5A;

Bytes makeBootSectors(const LoaderInfo& loader, const BootPatches& patches);

// Sets the check byte (6 bytes before the end) so that the XOR of all bytes is $5A.
void sealBootSectors(Bytes& boot);

}  // namespace atr
