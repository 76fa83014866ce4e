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

// The data length of an ordinary segment whose header is at `position`.
std::size_t segmentLength(const Bytes& bytes, std::size_t position) {
    return std::size_t{le16(&bytes[position + 2])} - le16(&bytes[position]) + 1;
}

// What is wrong with the ordinary segment whose header is at `position`, checked against the
// bytes that remain; nothing when it can be read.
std::optional<std::string> segmentFault(const Bytes& bytes, std::size_t position) {
    const std::uint32_t start = le16(&bytes[position]);
    const std::uint32_t end = le16(&bytes[position + 2]);
    const std::string range = hexText(start, 4) + "-" + hexText(end, 4);
    if (start == 0) return "a segment header with the start $0000 before the program's own bytes";
    if (end < start) return "the segment " + range + " ends before it starts";
    if (end - start + 1 > bytes.size() - position - 4) {
        return "the segment " + range + " runs past the end of the disk";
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
// file as an ordinary segment; returns the bytes it took in the stream, nothing when its data
// does not decode.
std::optional<std::size_t> unpackSegment(const Bytes& bytes, std::size_t position,
                                         NoDosFile& file) {
    const std::uint32_t start = le16(&bytes[position + 2]);
    const auto stream =
        zx02Decode(std::span(bytes).subspan(position + 4), std::size_t{0x10000} - start);
    if (!stream || stream->bytes.empty()) return std::nullopt;
    const std::uint32_t end = start + static_cast<std::uint32_t>(stream->bytes.size()) - 1;
    file.contents.insert(file.contents.end(), {bytes[position + 2], bytes[position + 3],
                                               static_cast<std::uint8_t>(end & 0xFF),
                                               static_cast<std::uint8_t>(end >> 8)});
    file.contents.insert(file.contents.end(), stream->bytes.begin(), stream->bytes.end());
    file.hadPackedSegments = true;
    return 4 + stream->consumed;
}

// Reads one stream as far as it goes: the prologue up to the program's first marker, then the
// program up to the end mark, expanding packed segments.
class StreamScanner {
public:
    StreamScanner(const DiskImage& image, std::uint32_t firstSector)
        : image_(image), bytes_(bytesFrom(image, firstSector)) {
        scan_.file.firstSector = firstSector;
    }

    NoDosStreamScan run() {
        scan_.begins = bytes_.size() > 5 && isMarker(bytes_, 0);
        if (!scan_.begins) {
            scan_.file.lastSector = scan_.file.firstSector;
            return std::move(scan_);
        }
        std::size_t position = 2;
        if (skipPrologue(position)) readProgram(position);
        scan_.file.lastSector = lastSectorOf(image_, scan_.file.firstSector, position);
        return std::move(scan_);
    }

private:
    void breakOff(std::size_t position, std::string what, bool zx02) {
        scan_.damage = NoDosStreamDamage{lastSectorOf(image_, scan_.file.firstSector, position + 1),
                                         std::move(what), zx02};
    }

    // Whether the program's first marker was reached (at `position`); else `position` is where
    // reading ended.
    bool skipPrologue(std::size_t& position) {
        while (bytes_.size() - position >= 4) {
            if (isMarker(bytes_, position)) return true;
            if (auto fault = segmentFault(bytes_, position)) {
                breakOff(position, std::move(*fault), false);
                return false;
            }
            position += 4 + segmentLength(bytes_, position);
        }
        position = bytes_.size();
        return false;
    }

    void readProgram(std::size_t& position) {
        Bytes& contents = scan_.file.contents;
        while (bytes_.size() - position >= 4) {
            if (isMarker(bytes_, position)) {
                contents.insert(contents.end(), {0xFF, 0xFF});
                position += 2;
                continue;
            }
            const std::uint32_t start = le16(&bytes_[position]);
            const std::uint32_t second = le16(&bytes_[position + 2]);
            if (start == 0 && second == 0) {
                position += 4;
                scan_.endMark = true;
                return;
            }
            if (start == 0) {
                const std::optional<std::size_t> taken =
                    unpackSegment(bytes_, position, scan_.file);
                if (!taken) {
                    breakOff(position,
                             "the packed segment at " + hexText(second, 4) + " does not decode",
                             true);
                    return;
                }
                position += *taken;
                continue;
            }
            if (auto fault = segmentFault(bytes_, position)) {
                breakOff(position, std::move(*fault), false);
                return;
            }
            const std::size_t length = segmentLength(bytes_, position);
            contents.insert(contents.end(), bytes_.begin() + position,
                            bytes_.begin() + position + 4 + length);
            position += 4 + length;
        }
    }

    const DiskImage& image_;
    const Bytes bytes_;
    NoDosStreamScan scan_;
};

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

std::vector<NoDosMenuEntry> menuEntries(const Bytes& xex, const Segment& menu) {
    const std::uint8_t* table = &xex[menu.header + 4];
    std::vector<NoDosMenuEntry> entries;
    for (std::size_t k = 0; k < table[menuCountOffset]; ++k) {
        entries.push_back(
            {menuName(table + menuNamesOffset, k),
             table[menuSectorLowOffset + k] | std::uint32_t{table[menuSectorHighOffset + k]} << 8});
    }
    return entries;
}

std::optional<Segment> menuSegment(const Bytes& xex) {
    for (const Segment& segment : segmentsOf(xex)) {
        if (isMenuSegment(xex, segment)) return segment;
    }
    return std::nullopt;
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
    for (const NoDosMenuEntry& entry : menuEntries(xex, menu)) {
        if (entry.firstSector <= stream.lastSector || entry.firstSector > image.sectorCount) {
            throw AtrError("damaged NoDOS disk (menu)");
        }
        NoDosFile program = readNoDosStream(image, entry.firstSector);
        program.name = entry.name;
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

NoDosStreamScan scanNoDosStream(const DiskImage& image, std::uint32_t firstSector) {
    return StreamScanner(image, firstSector).run();
}

NoDosFile readNoDosStream(const DiskImage& image, std::uint32_t firstSector) {
    NoDosStreamScan scan = scanNoDosStream(image, firstSector);
    if (!scan.begins) throw AtrError(damaged);
    if (scan.damage) {
        throw AtrError(scan.damage->zx02 ? "damaged NoDOS disk (ZX02 data)" : damaged);
    }
    return std::move(scan.file);
}

std::vector<NoDosMenuEntry> noDosMenuEntries(const Bytes& contents) {
    const std::optional<Segment> menu = menuSegment(contents);
    return menu ? menuEntries(contents, *menu) : std::vector<NoDosMenuEntry>{};
}

std::vector<NoDosFile> readNoDosFiles(const DiskImage& image) {
    NoDosFile stream = readNoDosStream(image, noDosFirstDataSector(image));
    if (const std::optional<Segment> menu = menuSegment(stream.contents)) {
        return menuFiles(image, stream, *menu);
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
