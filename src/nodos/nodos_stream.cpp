#include "nodos/nodos_stream.h"

#include "resources/basic_off.h"

namespace atr {

namespace {

// The parameter block behind the routine's stream bytes: their number, then the offset of the
// loader's area in them (its first page, then the 16-bit address behind it).
constexpr std::size_t basicOffParameterBytes = 2;
constexpr std::size_t basicOffStreamBytes = resources::basic_off0.size() - basicOffParameterBytes;
// A block of another layout shows here.
static_assert(resources::basic_off0[basicOffStreamBytes] == basicOffStreamBytes);
constexpr std::size_t basicOffLoaderArea = resources::basic_off0[basicOffStreamBytes + 1];

}  // namespace

void appendRunPreset(Bytes& stream, std::uint32_t address) {
    appendBytes(stream, {0xFF, 0xFF, 0xE0, 0x02, 0xE1, 0x02, lowByte(address), highByte(address)});
}

void appendBasicOff(Bytes& stream, const AddressRange& loaderArea) {
    // Assembled as its stream bytes: the routine's segment and its INIT segment.
    const std::size_t area = stream.size() + basicOffLoaderArea;
    appendBytes(stream, std::span(resources::basic_off0).first(basicOffStreamBytes));
    stream[area] = highByte(loaderArea.first);
    putLe16(&stream[area + 1], loaderArea.last + 1);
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
    if (contents.basicOff) appendBasicOff(stream, contents.loaderArea);
    if (contents.loading) {
        result.progress = appendLoadingRoutine(stream, loader, *contents.loading);
    }
    result.packedCount = appendProgramBytes(stream, file, contents.packedSegments);
    appendEndMark(stream);
    return result;
}

}  // namespace atr
