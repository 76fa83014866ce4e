#pragma once
#include <cstdint>
#include <span>

namespace atr {

class DiskImage;

// A DCM pass header at the start: $FA or $F9, then the first pass (number 1) of a known density.
bool hasDcmSignature(std::span<const std::uint8_t> bytes);

// Unpacks a DiskComm (DCM) archive into ordinary sectors (read-only).
void loadDcm(DiskImage& image, std::span<const std::uint8_t> bytes);

}  // namespace atr
