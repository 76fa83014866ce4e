#include "fs/boot/nodos_files.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "fs/atr_error.h"
#include "nodos/zx02_decode.h"

namespace atr {

// Layout of a NoDOS disk: the loader in sectors 1 to B (B = byte 1 of sector 1), then, with a
// loading picture, eight picture sectors whose last holds "NoDOS screen" at offset 64, then the
// streams. A stream begins with a prologue of segments (the RUN preset, the builder's INIT
// routines) that ends at the program's first FF FF marker, and ends with the mark 00 00 00 00.
// A start of $0000 with a non-zero second word is a ZX02-packed segment.

namespace {

constexpr std::uint32_t pictureSectors = 8;
constexpr std::size_t pictureSignatureOffset = 64;
const std::string pictureSignature = "NoDOS screen";

// The menu program's segment and its table (see the menu builder).
constexpr std::uint32_t menuAddress = 0x0700;
constexpr std::size_t menuTableBytes = 153;
constexpr std::size_t menuSignatureOffset = 3;   // "MENU"
constexpr std::size_t menuCountOffset = 12;      // 1-10 programs
constexpr std::size_t menuSectorLowOffset = 13;  // ten low bytes, then ten high bytes
constexpr std::size_t menuSectorHighOffset = 23;
constexpr std::size_t menuNamesOffset = 33;  // ten names of 12 bytes
constexpr std::size_t menuNameBytes = 12;
constexpr std::size_t maxMenuPrograms = 10;

const char* const damaged = "damaged NoDOS disk";

bool isMarker(const Bytes& bytes, std::size_t position) {
    return position + 2 <= bytes.size() && bytes[position] == 0xFF && bytes[position + 1] == 0xFF;
}

Bytes bytesFrom(const DiskImage& image, std::uint32_t first) {
    Bytes bytes;
    for (std::uint32_t n = first; n >= 1 && n <= image.sectorCount; ++n) {
        const auto sector = image.sector(n);
        bytes.insert(bytes.end(), sector.begin(), sector.end());
    }
    return bytes;
}

// The sector that holds the last of `consumed` bytes read from sector `first` on.
std::uint32_t lastSectorOf(const DiskImage& image, std::uint32_t first, std::size_t consumed) {
    std::size_t seen = 0;
    for (std::uint32_t n = first; n <= image.sectorCount; ++n) {
        seen += image.sectorLength(n);
        if (seen >= consumed) return n;
    }
    return std::max(first, image.sectorCount);
}

// The data length of an ordinary segment whose header is at `position`, checked against the
// bytes that remain.
std::size_t segmentLength(const Bytes& bytes, std::size_t position) {
    const std::uint32_t start = le16(&bytes[position]);
    const std::uint32_t end = le16(&bytes[position + 2]);
    if (start == 0 || end < start || end - start + 1 > bytes.size() - position - 4) {
        throw AtrError(damaged);
    }
    return end - start + 1;
}

// The offset of the program's first marker, or nothing when the program is empty.
std::optional<std::size_t> skipPrologue(const Bytes& bytes) {
    std::size_t position = 2;
    while (bytes.size() - position >= 4) {
        if (isMarker(bytes, position)) return position;
        position += 4 + segmentLength(bytes, position);
    }
    return std::nullopt;
}

struct Segment {
    std::size_t header = 0;  // offset of its start word
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// The segments of a well-formed XEX file (the output of the stream reader), from offset 2.
std::vector<Segment> segmentsOf(const Bytes& xex) {
    std::vector<Segment> segments;
    std::size_t position = 2;
    while (position + 4 <= xex.size()) {
        if (isMarker(xex, position)) {
            position += 2;
            continue;
        }
        const Segment segment{position, le16(&xex[position]), le16(&xex[position + 2])};
        const std::size_t next = position + 4 + (segment.end - segment.start + 1);
        if (segment.end < segment.start || next > xex.size()) break;
        segments.push_back(segment);
        position = next;
    }
    return segments;
}

bool isMenuSegment(const Bytes& xex, const Segment& segment) {
    if (segment.start != menuAddress || segment.end - segment.start + 1 <= menuTableBytes - 1) {
        return false;
    }
    const std::uint8_t* data = &xex[segment.header + 4];
    const std::uint8_t count = data[menuCountOffset];
    return std::memcmp(data + menuSignatureOffset, "MENU", 4) == 0 && count >= 1 &&
           count <= maxMenuPrograms;
}

// A packed segment whose header is at `position` (00 00 and its start address), added to the
// file as an ordinary segment; returns the bytes it took in the stream.
std::size_t unpackSegment(const Bytes& bytes, std::size_t position, NoDosFile& file) {
    const std::uint32_t start = le16(&bytes[position + 2]);
    const auto stream =
        zx02Decode(std::span(bytes).subspan(position + 4), std::size_t{0x10000} - start);
    if (!stream || stream->bytes.empty()) throw AtrError("damaged NoDOS disk (ZX02 data)");
    const std::uint32_t end = start + static_cast<std::uint32_t>(stream->bytes.size()) - 1;
    file.contents.insert(file.contents.end(), {bytes[position + 2], bytes[position + 3],
                                               static_cast<std::uint8_t>(end & 0xFF),
                                               static_cast<std::uint8_t>(end >> 8)});
    file.contents.insert(file.contents.end(), stream->bytes.begin(), stream->bytes.end());
    file.hadPackedSegments = true;
    return 4 + stream->consumed;
}

NoDosFile partOf(const NoDosFile& stream, const std::string& name, std::size_t from,
                 std::size_t to) {
    NoDosFile file = stream;
    file.name = name;
    file.contents.assign(stream.contents.begin() + from, stream.contents.begin() + to);
    return file;
}

std::string menuName(const std::uint8_t* names, std::size_t index) {
    const std::uint8_t* name = names + index * menuNameBytes;
    const std::size_t length = std::find(name, name + menuNameBytes, std::uint8_t{0}) - name;
    if (length == 0) return "PROGRAM" + std::to_string(index + 1) + ".XEX";
    return std::string(name, name + length);
}

// The intro ends with the segment that sets RUN to the menu at $0700 and INIT to the intro.
std::optional<Segment> introEnd(const Bytes& xex, std::size_t menuOffset) {
    for (const Segment& segment : segmentsOf(xex)) {
        if (segment.header + 8 > menuOffset) break;
        if (segment.start == 0x02E0 && segment.end == 0x02E3 &&
            le16(&xex[segment.header + 4]) == menuAddress) {
            return segment;
        }
    }
    return std::nullopt;
}

std::vector<NoDosFile> menuFiles(const DiskImage& image, const NoDosFile& stream,
                                 const Segment& menu) {
    const Bytes& xex = stream.contents;
    const std::uint8_t* table = &xex[menu.header + 4];
    std::size_t menuOffset = menu.header;
    if (menuOffset >= 2 && isMarker(xex, menuOffset - 2)) menuOffset -= 2;
    std::vector<NoDosFile> files;
    const std::optional<Segment> intro = introEnd(xex, menuOffset);
    if (intro) {
        files.push_back(partOf(stream, "INTRO.XEX", 0, intro->header));
        files.push_back(partOf(stream, "MENU.XEX", menuOffset, xex.size()));
    } else {
        files.push_back(partOf(stream, "MENU.XEX", 0, xex.size()));
    }
    const std::size_t count = table[menuCountOffset];
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t first =
            table[menuSectorLowOffset + k] | (table[menuSectorHighOffset + k] << 8);
        if (first <= stream.lastSector || first > image.sectorCount) {
            throw AtrError("damaged NoDOS disk (menu)");
        }
        NoDosFile program = readNoDosStream(image, first);
        program.name = menuName(table + menuNamesOffset, k);
        files.push_back(std::move(program));
    }
    return files;
}

bool bootSectorsContain(const DiskImage& image, std::uint32_t bootSectors,
                        std::initializer_list<std::uint8_t> pattern) {
    Bytes boot;
    for (std::uint32_t n = 1; n <= bootSectors && n <= image.sectorCount; ++n) {
        const auto sector = image.sector(n);
        boot.insert(boot.end(), sector.begin(), sector.end());
    }
    return std::search(boot.begin(), boot.end(), pattern.begin(), pattern.end()) != boot.end();
}

bool hasLoadingPicture(const DiskImage& image, std::uint32_t bootSectors) {
    const std::uint32_t last = bootSectors + pictureSectors;
    if (last > image.sectorCount) return false;
    const auto sector = image.sector(last);
    return sector.size() >= pictureSignatureOffset + pictureSignature.size() &&
           std::memcmp(sector.data() + pictureSignatureOffset, pictureSignature.data(),
                       pictureSignature.size()) == 0;
}

}  // namespace

std::uint32_t noDosFirstDataSector(const DiskImage& image) {
    const std::uint32_t bootSectors = image.sector(1)[1];
    return bootSectors + 1 + (hasLoadingPicture(image, bootSectors) ? pictureSectors : 0);
}

NoDosFile readNoDosStream(const DiskImage& image, std::uint32_t firstSector) {
    const Bytes bytes = bytesFrom(image, firstSector);
    if (bytes.size() <= 5 || !isMarker(bytes, 0)) throw AtrError(damaged);
    NoDosFile file;
    file.firstSector = firstSector;
    std::size_t position = 2;
    if (const std::optional<std::size_t> program = skipPrologue(bytes)) {
        position = *program;
        while (bytes.size() - position >= 4) {
            if (isMarker(bytes, position)) {
                file.contents.insert(file.contents.end(), {0xFF, 0xFF});
                position += 2;
                continue;
            }
            const std::uint32_t start = le16(&bytes[position]);
            const std::uint32_t second = le16(&bytes[position + 2]);
            if (start == 0 && second == 0) {
                position += 4;
                break;
            }
            if (start == 0) {
                position += unpackSegment(bytes, position, file);
                continue;
            }
            const std::size_t length = segmentLength(bytes, position);
            file.contents.insert(file.contents.end(), bytes.begin() + position,
                                 bytes.begin() + position + 4 + length);
            position += 4 + length;
        }
    } else {
        position = bytes.size();
    }
    file.lastSector = lastSectorOf(image, firstSector, position);
    return file;
}

std::vector<NoDosFile> readNoDosFiles(const DiskImage& image) {
    NoDosFile stream = readNoDosStream(image, noDosFirstDataSector(image));
    for (const Segment& segment : segmentsOf(stream.contents)) {
        if (isMenuSegment(stream.contents, segment)) return menuFiles(image, stream, segment);
    }
    stream.name = "PROGRAM.XEX";
    return {stream};
}

std::string noDosName(const DiskImage& image) {
    const std::uint32_t bootSectors = image.sector(1)[1];
    const bool highSpeed = bootSectorsContain(image, bootSectors, {0xA9, 0x3F, 0x8D, 0x02, 0x03});
    const bool zx02 = highSpeed ? bootSectors == 7 : bootSectors > 3;
    const bool picture = hasLoadingPicture(image, bootSectors);
    const std::string suffix = std::string(zx02 ? ", ZX02" : "") +
                               (highSpeed ? ", high-speed SIO" : "") +
                               (picture ? ", loading screen" : "");
    std::size_t count = 1;
    bool intro = false;
    try {
        const std::vector<NoDosFile> files = readNoDosFiles(image);
        count = files.size();
        intro = !files.empty() && files.front().name == "INTRO.XEX";
    } catch (const AtrError&) {
        // A damaged disk is still named; its listing reports the damage.
    }
    if (count <= 1) return "NoDOS (one XEX program" + suffix + ", no DOS)";
    const std::size_t programs = count - 1 - (intro ? 1 : 0);
    return std::string("NoDOS (") + (intro ? "an intro, " : "") + "a menu and " +
           std::to_string(programs) + " programs" + suffix + ", no DOS)";
}

}  // namespace atr
