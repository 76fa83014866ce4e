/*
 * Supplies byte sequences for compression tests, either generated from a shape, a length and a
 * seed or cut from XEX files in a folder. shapedBytes picks the generator, and the program shape
 * calls it again to join pieces of the simpler shapes. The generated data depends only on the
 * arguments, because the random numbers come from a small generator kept here. The folder
 * functions sort what they find, so their results keep a fixed order.
 */
#include "support/zx02_inputs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "fs/atr_error.h"
#include "nodos/xex.h"

namespace atr::test {

namespace {

// The same seed gives the same sequence with any standard library. Adding, removing or reordering
// draws changes the data made after that point.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 7) {}
    std::uint32_t next() {
        // Wraps modulo 2^32. The low bits of such a generator repeat after short periods, so the
        // shift drops eight of them and leaves values of 24 bits.
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }
    // The limit must not be 0.
    std::uint32_t below(std::uint32_t limit) { return next() % limit; }

private:
    std::uint32_t state_;
};

// "the " is in the list twice and so comes up twice as often as the other words.
const std::array<const char*, 16> words = {
    "the ",  "loader ", "reads ", "a ",   "sector ", "and ",   "copies ", "bytes ",
    "into ", "memory ", "while ", "the ", "screen ", "shows ", "dots ",   "PRESS START. ",
};

Bytes text(std::size_t length, Random& random) {
    Bytes bytes;
    while (bytes.size() < length) {
        const std::string word = words[random.below(words.size())];
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    // The last word usually runs past the length and is cut here.
    bytes.resize(length);
    return bytes;
}

// 40-column rows: mostly blank (screen code 0), a frame, and some text in screen codes.
Bytes screen(std::size_t length, Random& random) {
    Bytes bytes(length, 0);
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t column = i % 40;
        const std::size_t row = i / 40;
        if (column == 0 || column == 39 || row % 24 == 0) bytes[i] = 0x4A;
    }
    // Text goes into rows 2, 5, 8 and so on, columns 5 to 24. These rows are never multiples of
    // 24, so the text leaves the frame alone.
    for (std::size_t row = 2; row * 40 < length; row += 3) {
        const Bytes line = text(20, random);
        for (std::size_t c = 0; c < line.size() && row * 40 + 5 + c < length; ++c)
            bytes[row * 40 + 5 + c] = static_cast<std::uint8_t>(line[c] - 32);
    }
    return bytes;
}

Bytes mixedRuns(std::size_t length, Random& random) {
    Bytes bytes;
    while (bytes.size() < length) {
        // The inner draw picks the range: about one run in four may reach 300 bytes, the others 12
        // at most. Neighbouring runs can draw the same value and merge into a longer one.
        const std::size_t run = 1 + random.below(random.below(4) == 0 ? 300 : 12);
        bytes.insert(bytes.end(), run, static_cast<std::uint8_t>(random.below(6) * 0x11));
    }
    bytes.resize(length);
    return bytes;
}

Bytes program(std::size_t length, Random& random) {
    Bytes bytes;
    while (bytes.size() < length) {
        // Pieces are 256 to 2055 bytes long.
        const std::size_t piece = 256 + random.below(1800);
        if (bytes.size() > 4096 && random.below(5) == 0) {
            const std::size_t from = random.below(static_cast<std::uint32_t>(bytes.size() - piece));
            bytes.insert(bytes.end(), bytes.begin() + static_cast<long>(from),
                         bytes.begin() + static_cast<long>(from + piece / 2));
            continue;
        }
        // Draws 0 to 5 and so leaves out 6, the program shape itself; otherwise shapedBytes and
        // this function could keep calling each other.
        const auto shape = static_cast<Shape>(random.below(6));
        const Bytes part = shapedBytes(shape, piece, random.next());
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    bytes.resize(length);
    return bytes;
}

}  // namespace

Bytes shapedBytes(Shape shape, std::size_t length, std::uint32_t seed) {
    Random random(seed);
    switch (shape) {
        case Shape::Run:
            // Only the low byte of the sum is kept, so seeds 256 apart give the same run.
            return Bytes(length, static_cast<std::uint8_t>(0x55 + seed));
        case Shape::Text:
            return text(length, random);
        case Shape::Screen:
            return screen(length, random);
        case Shape::Random: {
            Bytes bytes(length);
            for (std::uint8_t& byte : bytes)
                byte = static_cast<std::uint8_t>(random.next());
            return bytes;
        }
        // Counts up and wraps after 255, so the pattern repeats every 256 bytes; seed 250 starts
        // with 250 and reaches 0 at index 6.
        case Shape::Counter: {
            Bytes bytes(length);
            for (std::size_t i = 0; i < length; ++i)
                bytes[i] = static_cast<std::uint8_t>(i + seed);
            return bytes;
        }
        case Shape::MixedRuns:
            return mixedRuns(length, random);
        case Shape::Program:
            return program(length, random);
    }
    return {};
}

const char* shapeName(Shape shape) {
    // Indexed by the value of the shape, so the order must match the enumeration and a new shape
    // needs a name at its position.
    static const char* const names[] = {"run",     "text",       "screen", "random",
                                        "counter", "mixed runs", "program"};
    return names[static_cast<int>(shape)];
}

std::vector<NamedSegment> xexSegments(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    std::vector<NamedSegment> segments;
    // Parsing comes before the first push, so a file that parseXex rejects with AtrError gives an
    // empty list.
    try {
        const XexFile xex = parseXex(bytes, file.string());
        for (const XexSegment& segment : xex.segments) {
            // The offset counts within the parsed file's own bytes. The range is copied out
            // because xex ends with this block.
            const auto data = xex.bytes.begin() + static_cast<long>(segment.dataOffset);
            char start[8];
            std::snprintf(start, sizeof start, " $%04X", segment.start);
            segments.push_back(
                {file.filename().string() + start, Bytes(data, data + segment.length())});
        }
    } catch (const AtrError&) {
        // not a XEX file
    }
    return segments;
}

std::vector<NamedSegment> corpusSegments(const std::filesystem::path& folder) {
    std::vector<NamedSegment> segments;
    // A folder that does not exist gives an empty list, not an error.
    if (!std::filesystem::is_directory(folder)) return segments;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    // directory_iterator promises no order; sorting keeps the segments in the same sequence on
    // each machine.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        std::vector<NamedSegment> more = xexSegments(file);
        segments.insert(segments.end(), more.begin(), more.end());
    }
    return segments;
}

// Subdirectories are named too, since entries are not filtered by kind.
std::vector<std::string> fileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Turns "A-1.COM" into "A_1_COM". Different names can become equal, as "A-1" and "A_1" do.
std::string asTestName(const std::string& name) {
    std::string result;
    // The cast matters for characters above 127: isalnum is undefined for negative values other
    // than EOF.
    for (char c : name)
        result += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return result;
}

}  // namespace atr::test
