#include "nodos/nodos_stream.h"

#include "resources/basic_off.h"

namespace atr {

void appendRunPreset(Bytes& stream, std::uint32_t address) {
    appendBytes(stream, {0xFF, 0xFF, 0xE0, 0x02, 0xE1, 0x02, lowByte(address), highByte(address)});
}

void appendBasicOff(Bytes& stream) {
    // Assembled as its stream bytes: the routine's segment and its INIT segment.
    appendBytes(stream, resources::basic_off0);
}

int appendProgramBytes(Bytes& stream, const XexFile& file, const std::vector<Bytes>* packed) {
    int packedCount = 0;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < file.segments.size(); ++i) {
        const XexSegment& segment = file.segments[i];
        const std::size_t header = segment.dataOffset - 4;
        const bool usePacked = packed != nullptr && i < packed->size() && !(*packed)[i].empty() &&
                               (*packed)[i].size() < segment.length();
        if (!usePacked) continue;
        appendBytes(stream, std::span(file.bytes).subspan(copied, header - copied));
        appendBytes(stream, {0x00, 0x00, lowByte(segment.start), highByte(segment.start)});
        appendBytes(stream, (*packed)[i]);
        copied = segment.dataOffset + segment.length();
        ++packedCount;
    }
    appendBytes(stream, std::span(file.bytes).subspan(copied));
    return packedCount;
}

void appendEndMark(Bytes& stream) {
    appendBytes(stream, {0x00, 0x00, 0x00, 0x00});
}

ProgramStream buildProgramStream(const XexFile& file, const LoaderInfo& loader,
                                 const StreamContents& contents) {
    ProgramStream result;
    Bytes& stream = result.bytes;
    appendRunPreset(stream, file.firstStart);
    if (contents.basicOff) appendBasicOff(stream);
    if (contents.loading) {
        result.progress = appendLoadingRoutine(stream, loader, *contents.loading);
    }
    result.packedCount = appendProgramBytes(stream, file, contents.packedSegments);
    appendEndMark(stream);
    return result;
}

}  // namespace atr
