#pragma once
// Packing the segments of NoDOS programs with ZX02, spread over the processors.
#include <span>
#include <vector>

#include "image/bytes.h"
#include "nodos/xex.h"

namespace atr {

// Whether the builder tries to pack a segment: 16 bytes or more, below $C000 (ROM and hardware
// lie above), and not in the operating system's variables ($0000-$007F, $0200-$03FF), which the
// system changes while the disk loads: a copy from there could repeat a changed byte.
bool isPackingJob(const XexSegment& segment);

// Per file and segment, the ZX02 stream of each segment that isPackingJob accepts, else empty.
// Fails with "ZX02: not enough memory".
std::vector<std::vector<Bytes>> packSegments(std::span<const XexFile* const> files);

}  // namespace atr
