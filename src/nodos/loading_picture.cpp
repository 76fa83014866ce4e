/*
 * Converts a picture file into 960 screen codes and finds the cells for the spinner and the
 * progress bar. convertPicture takes a file of exactly 960 bytes as the screen itself and passes
 * other files through PictureWriter as lines of text, in UTF-8 or 8-bit form. Both ways fill the
 * screen with ATASCII first, and only then is it turned into screen codes, which findProgressBar
 * searches. pictureSectorBytes lays the finished screen out for the disk.
 */
#include "nodos/loading_picture.h"

#include <algorithm>
#include <string_view>

#include "fs/atr_error.h"
#include "nodos/atari_text.h"
#include "platform/host_files.h"

namespace atr {

namespace {

constexpr int columns = 40;
constexpr int rows = 24;
constexpr std::size_t pictureBytes = columns * rows;
// The eight sectors hold 1024 bytes: 960 for the screen and 64 for the signature and zeros.
constexpr std::size_t sectorsBytes = 8 * 128;
// Larger files are neither a picture nor a text of 24 lines; the limit only bounds the read.
constexpr std::uint64_t maxPictureFileBytes = 1 << 20;
const std::string pictureSignature = "NoDOS screen";

constexpr std::uint8_t atasciiBlank = 0x20, atasciiBar = 0x7C, atasciiEndOfLine = 0x9B;
constexpr std::uint8_t screenCodeBlank = 0x00, screenCodeOpen = 0x3B, screenCodeClose = 0x3D;

// A text is UTF-8 when it has bytes of $80 or more and every one of them starts a whole
// sequence that decodes to a real character.
bool isUtf8(std::string_view text) {
    bool anyHigh = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::uint8_t byte = static_cast<std::uint8_t>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        anyHigh = true;
        // The lead byte gives the length of the sequence, so $E2 announces three bytes. A stray
        // continuation byte ($80-$BF) or $F8 and above gives 0, and the whole text then counts as
        // 8-bit.
        const std::size_t length = byte >= 0xF0 && byte < 0xF8   ? 4
                                   : byte >= 0xE0 && byte < 0xF0 ? 3
                                   : byte >= 0xC0 && byte < 0xE0 ? 2
                                                                 : 0;
        if (length == 0 || i + length > text.size()) return false;
        const std::vector<char32_t> decoded = decodeUtf8(text.substr(i, length));
        if (decoded.size() != 1 || decoded[0] == replacementCharacter) return false;
        i += length;
    }
    // Plain ASCII returns false and takes the 8-bit path, where a tab stays the ATASCII character
    // $09 instead of becoming a blank.
    return anyHigh;
}

// ASCII passes unchanged except for the tab; then graphics are tried before letters. What neither
// lookup knows becomes "?" and sets the flag, which is never cleared here.
std::uint8_t atasciiOfCodePoint(char32_t codePoint, bool& unknownCharacters) {
    if (codePoint == '\t') return atasciiBlank;
    if (codePoint < 0x80) return static_cast<std::uint8_t>(codePoint);
    if (const auto graphic = graphicFor(codePoint)) return *graphic;
    if (const auto letter = letterFor(codePoint)) return *letter;
    unknownCharacters = true;
    return '?';
}

// Places the characters of a text picture; code points are ATASCII values in the 8-bit form.
class PictureWriter {
public:
    PictureWriter(LoadingPicture& picture, const std::string& fileName, bool eightBit)
        : picture_(picture), fileName_(fileName), eightBit_(eightBit) {}

    void write(const std::vector<char32_t>& characters) {
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const char32_t c = characters[i];
            if (c == '\n' || (eightBit_ && c == atasciiEndOfLine)) {
                newRow();
            } else if (c == '\r') {
                newRow();
                // CR LF is one line end, so the LF is skipped; otherwise each line of such a file
                // would be followed by an empty row.
                if (i + 1 < characters.size() && characters[i + 1] == '\n') ++i;
            } else {
                put(c);
            }
        }
    }

private:
    void newRow() {
        ++row_;
        column_ = 0;
    }

    void put(char32_t c) {
        if (row_ >= rows) {
            throw AtrError("-x=screen: " + fileName_ +
                           " has more than 24 lines (or is not 960 bytes)");
        }
        if (column_ >= columns) {
            throw AtrError("-x=screen: line " + std::to_string(row_ + 1) + " of " + fileName_ +
                           " is longer than 40 characters");
        }
        const std::uint8_t value = eightBit_ ? static_cast<std::uint8_t>(c)
                                             : atasciiOfCodePoint(c, picture_.unknownCharacters);
        const int position = row_ * columns + column_;
        // Only the first bar becomes the spinner, since the position is no longer negative after
        // that.
        if (value == atasciiBar && picture_.spinnerPosition < 0) {
            picture_.spinnerPosition = position;
        }
        picture_.screen[position] = value;
        ++column_;
    }

    // The writer keeps references, so the picture and the name must outlive it.
    LoadingPicture& picture_;
    const std::string& fileName_;
    bool eightBit_;
    int row_ = 0;
    int column_ = 0;
};

}  // namespace

LoadingPicture convertPicture(const Bytes& file, const std::string& fileName) {
    LoadingPicture picture;
    // Blanks fill the cells that short lines and missing rows leave untouched.
    picture.screen.assign(pictureBytes, atasciiBlank);
    // The size alone decides: a text that happens to be 960 bytes long is also taken as a screen,
    // line ends included.
    if (file.size() == pictureBytes) {
        picture.screen = file;
        const auto bar = std::find(file.begin(), file.end(), atasciiBar);
        if (bar != file.end()) picture.spinnerPosition = static_cast<int>(bar - file.begin());
    } else {
        std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
        const bool utf8 = isUtf8(text);
        std::vector<char32_t> characters;
        if (utf8) {
            // The byte order mark would otherwise take up the first cell.
            if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
            characters = decodeUtf8(text);
        } else {
            characters.assign(file.begin(), file.end());
        }
        PictureWriter(picture, fileName, !utf8).write(characters);
    }
    // Must follow the spinner search, which compares ATASCII values, and precede findProgressBar,
    // which compares screen codes.
    for (std::uint8_t& cell : picture.screen)
        cell = screenCodeOf(cell);
    const ProgressBar bar = findProgressBar(picture.screen);
    picture.barPosition = bar.position;
    picture.barLength = bar.length;
    return picture;
}

LoadingPicture readPicture(const std::filesystem::path& path) {
    const auto bytes = host::readWholeFile(path, maxPictureFileBytes);
    if (!bytes) throw AtrError("cannot open " + host::displayText(path));
    return convertPicture(*bytes, host::displayText(path.filename()));
}

ProgressBar findProgressBar(const Bytes& screen) {
    for (std::size_t open = 0; open < screen.size(); ++open) {
        if (screen[open] != screenCodeOpen) continue;
        // The first cell of the next row: for a bracket at 85 that is 120. The scan stops there,
        // so a bar cannot run on into another row.
        const std::size_t rowEnd = (open / columns + 1) * columns;
        std::size_t cell = open + 1;
        while (cell < rowEnd && cell < screen.size() && screen[cell] == screenCodeBlank)
            ++cell;
        const std::size_t blanks = cell - open - 1;
        // "[]" without a blank is no bar, nor is a bracket followed by text; the search then goes
        // on. A "[" at 85 with "]" at 96 gives position 86 and length 10.
        if (blanks > 0 && cell < rowEnd && cell < screen.size() &&
            screen[cell] == screenCodeClose) {
            return {static_cast<int>(open + 1), static_cast<int>(blanks)};
        }
    }
    return {};
}

Bytes pictureSectorBytes(const Bytes& screen) {
    // Starting from zeros leaves the 52 bytes behind the 12-byte signature at 0.
    Bytes sectors(sectorsBytes, 0);
    std::copy(screen.begin(), screen.end(), sectors.begin());
    std::copy(pictureSignature.begin(), pictureSignature.end(), sectors.begin() + pictureBytes);
    return sectors;
}

}  // namespace atr
