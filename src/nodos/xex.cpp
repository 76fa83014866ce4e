/*
 * Splits an Atari binary load file into address segments and refuses what the NoDOS loader cannot
 * take. parseXex takes over the buffer and has readSegmentHeader check one header at a time; the
 * segments hold offsets into that buffer, not copies of the data. checkStackPage is a separate
 * pass over the parsed result, which parseXex does not run itself.
 */
#include "nodos/xex.h"

#include "fs/atr_error.h"
#include "platform/console.h"

namespace atr {

namespace {

constexpr std::size_t headerBytes = 4;
constexpr std::uint32_t stackPageFirst = 0x0100;
constexpr std::uint32_t stackPageLast = 0x01FF;

bool isMarkerAt(const Bytes& bytes, std::size_t position) {
    return position + 2 <= bytes.size() && bytes[position] == 0xFF && bytes[position + 1] == 0xFF;
}

XexSegment readSegmentHeader(const Bytes& bytes, std::size_t position) {
    // The subtraction cannot wrap, because parseXex calls this only with a position inside the
    // file.
    if (bytes.size() - position < headerBytes) throw AtrError("XEX is truncated (segment header)");
    XexSegment segment;
    segment.start = le16(&bytes[position]);
    segment.end = le16(&bytes[position + 2]);
    segment.dataOffset = position + headerBytes;
    const std::size_t available = bytes.size() - segment.dataOffset;
    // An end below the start must be caught first: $2000-$1FFF has a length() of 0, which would
    // pass the size test.
    if (segment.end < segment.start || segment.length() > available) {
        throw AtrError(formatText("XEX is truncated or damaged (segment $%04X-$%04X)",
                                  segment.start, segment.end));
    }
    if (segment.start == 0) {
        throw AtrError("XEX segment starts at $0000, the NoDOS loader uses that as the end mark");
    }
    return segment;
}

}  // namespace

XexFile parseXex(Bytes bytes, const std::string& name) {
    if (bytes.size() < 6 || !isMarkerAt(bytes, 0)) {
        throw AtrError(name + " is not a binary load file (XEX)");
    }
    XexFile file;
    file.bytes = std::move(bytes);
    const Bytes& data = file.bytes;
    std::size_t position = 0;
    while (position < data.size()) {
        if (isMarkerAt(data, position)) {
            position += 2;
            continue;
        }
        const XexSegment segment = readSegmentHeader(data, position);
        // A later segment that covers the vector replaces an earlier run address. For $02DE-$02E1
        // the address is read from the third data byte on.
        if (setsVector(segment, runVector)) {
            file.runAddress = le16(&data[segment.dataOffset + runVector - segment.start]);
            file.hasRun = true;
        }
        file.segments.push_back(segment);
        // A header takes four bytes and its data at least one, so the loop always advances.
        position = segment.dataOffset + segment.length();
    }
    // A file of markers only has no segment; the first header read above already failed for it
    // unless it ended exactly after a marker.
    if (file.segments.empty()) throw AtrError("XEX is truncated (segment header)");
    file.firstStart = file.segments.front().start;
    if (!file.hasRun) file.runAddress = file.firstStart;
    return file;
}

void checkStackPage(const XexFile& file, const std::string& nameForMessage) {
    for (const XexSegment& segment : file.segments) {
        // Both ranges are inclusive, so $00F0-$0100 is refused for a single byte.
        if (segment.start > stackPageLast || segment.end < stackPageFirst) continue;
        std::string message = formatText(
            "XEX segment $%04X-$%04X overlaps the stack page ($0100-$01FF) the NoDOS loader uses",
            segment.start, segment.end);
        if (!nameForMessage.empty()) message += " (" + nameForMessage + ")";
        throw AtrError(message);
    }
}

}  // namespace atr
