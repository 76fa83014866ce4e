#pragma once
// The byte stream a NoDOS loader reads: binary-load segments where a start of $0000 marks the
// end (00 00 00 00) or a packed segment (00 00, its start, then ZX02 data).
#include <cstdint>
#include <optional>
#include <vector>

#include "image/bytes.h"
#include "nodos/loader_page.h"
#include "nodos/loading_display.h"
#include "nodos/xex.h"

namespace atr {

struct StreamContents {
    // The $0600 routine that raises MEMLO above the loader's area and turns BASIC off
    // (resources/6502/basic_off.s).
    bool basicOff = false;
    AddressRange loaderArea;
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

// The pieces of a stream, for streams of another make-up (the menu stream).
// FF FF and a segment that sets the RUN vector: a program without one starts at `address`.
void appendRunPreset(Bytes& stream, std::uint32_t address);
// The routine that raises MEMLO above `loaderArea` and turns BASIC off, with its INIT segment.
void appendBasicOff(Bytes& stream, const AddressRange& loaderArea);
// The file's bytes in order, markers included, packed segments in their short form; returns how
// many segments were packed.
int appendProgramBytes(Bytes& stream, const XexFile& file, const std::vector<Bytes>* packed);
// 00 00 00 00: the loader jumps through the RUN vector.
void appendEndMark(Bytes& stream);

}  // namespace atr
