#pragma once
// The byte stream a NoDOS loader reads: binary-load segments where a start of $0000 marks the
// end (00 00 00 00) or a packed segment (00 00, its start, then ZX02 data).
#include <cstdint>
#include <optional>
#include <vector>

#include "image/bytes.h"
#include "nodos/loading_display.h"
#include "nodos/xex.h"

namespace atr {

struct StreamContents {
    bool basicOff = false;  // the $0600 routine that turns BASIC off (resources/6502/basic_off.s)
    std::optional<LoadingDisplay> loading;  // the loading routine at $0640
    // Per segment of the file: the ZX02 data, or empty to store the segment as it is.
    const std::vector<Bytes>* packedSegments = nullptr;
};

struct ProgramStream {
    Bytes bytes;
    int packedCount = 0;
    ProgressPatch progress;
};

ProgramStream buildProgramStream(const XexFile& file, const LoaderInfo& loader,
                                 const StreamContents& contents);

}  // namespace atr
