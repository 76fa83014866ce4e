#include "nodos/nodos_stream.h"

#include "resources/basic_off.h"

namespace atr {

namespace {

std::uint8_t low(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
std::uint8_t high(std::uint32_t value) {
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The file's bytes in order, markers included, with packed segments in their short form.
int appendProgram(Bytes& stream, const XexFile& file, const std::vector<Bytes>* packed) {
    int packedCount = 0;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < file.segments.size(); ++i) {
        const XexSegment& segment = file.segments[i];
        const std::size_t header = segment.dataOffset - 4;
        const bool usePacked = packed != nullptr && i < packed->size() && !(*packed)[i].empty() &&
                               (*packed)[i].size() < segment.length();
        if (!usePacked) continue;
        stream.insert(stream.end(), file.bytes.begin() + copied, file.bytes.begin() + header);
        stream.insert(stream.end(), {0x00, 0x00, low(segment.start), high(segment.start)});
        stream.insert(stream.end(), (*packed)[i].begin(), (*packed)[i].end());
        copied = segment.dataOffset + segment.length();
        ++packedCount;
    }
    stream.insert(stream.end(), file.bytes.begin() + copied, file.bytes.end());
    return packedCount;
}

}  // namespace

ProgramStream buildProgramStream(const XexFile& file, const LoaderInfo& loader,
                                 const StreamContents& contents) {
    ProgramStream result;
    Bytes& stream = result.bytes;
    // The RUN vector preset: a program without one starts at its first segment.
    stream = {0xFF, 0xFF, 0xE0, 0x02, 0xE1, 0x02, low(file.firstStart), high(file.firstStart)};
    if (contents.basicOff) {
        // Assembled as its stream bytes: the routine's segment and its INIT segment.
        stream.insert(stream.end(), resources::basic_off0.begin(), resources::basic_off0.end());
    }
    if (contents.loading) {
        result.progress = appendLoadingRoutine(stream, loader, *contents.loading);
    }
    result.packedCount = appendProgram(stream, file, contents.packedSegments);
    stream.insert(stream.end(), {0x00, 0x00, 0x00, 0x00});
    return result;
}

}  // namespace atr
