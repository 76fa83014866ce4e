/*
 * Turns UTF-8 text into the menu's 960 screen codes. convertMenuText makes lines with one byte per
 * character, splitMenuText divides them into intro lines and titles, and menuScreen checks that
 * they fit before it draws them. imageNameIntro and titleFromFileName supply text from file names
 * and use the same conversion, so their results can go to menuScreen as well.
 */
#include "nodos/menu_text.h"

#include <algorithm>

#include "fs/atr_error.h"
#include "nodos/atari_text.h"

namespace atr {

namespace {

constexpr std::size_t screenColumns = 40;
constexpr std::size_t screenRows = 24;
constexpr std::size_t maxTitleLength = 35;
constexpr std::size_t keyColumn = 2;    // "  1  Title"
constexpr std::size_t titleColumn = 5;  // behind the key and two blanks
constexpr std::uint8_t inverseVideo = 0x80;
const std::string utf8ByteOrderMark = "\xEF\xBB\xBF";
const std::string separator = "---";

// The flag is set but not cleared here, so one variable can collect the result over a whole text.
char atariCharacter(char32_t codePoint, bool& unknownCharacters) {
    if (codePoint == '\t') return ' ';
    if (codePoint >= 32 && codePoint <= 126) return static_cast<char>(codePoint);
    if (const auto letter = letterFor(codePoint)) return static_cast<char>(*letter);
    unknownCharacters = true;
    return '?';
}

// For a line of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
// erased. Empty lines between others stay, but a text of nothing but blanks leaves no lines at
// all.
void dropTrailingBlanks(std::vector<std::string>& lines) {
    for (std::string& line : lines)
        line.erase(line.find_last_not_of(' ') + 1);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
}

std::string firstLine(std::string_view text, std::size_t maxLength) {
    bool ignored = false;
    const std::vector<std::string> lines = convertMenuText(text, ignored);
    if (lines.empty()) return "";
    return lines.front().substr(0, maxLength);
}

// Text beyond column 40 is cut off so that it does not run into the next row; the row itself is
// not checked and must be below 24.
void putText(Bytes& screen, std::size_t row, std::size_t column, const std::string& text) {
    for (std::size_t i = 0; i < text.size() && column + i < screenColumns; ++i) {
        screen[row * screenColumns + column + i] = screenCodeOf(static_cast<std::uint8_t>(text[i]));
    }
}

void checkLayout(const std::vector<std::string>& introLines,
                 const std::vector<std::string>& titles) {
    // The empty line counts only when there is intro text: 13 intro lines and 10 titles need
    // exactly 24 rows.
    const std::size_t rows = introLines.size() + (introLines.empty() ? 0 : 1) + titles.size();
    if (rows > screenRows) {
        throw AtrError("the menu has " + std::to_string(rows) +
                       " lines, the screen 24 (the intro text, an empty line and one line for "
                       "each program)");
    }
    for (const std::string& line : introLines) {
        if (line.size() > screenColumns) {
            throw AtrError("a line of the menu text is longer than 40 characters: \"" + line +
                           "\"");
        }
    }
    for (const std::string& title : titles) {
        if (title.size() > maxTitleLength) {
            throw AtrError("the title \"" + title + "\" is longer than 35 characters");
        }
    }
}

}  // namespace

std::vector<std::string> convertMenuText(std::string_view text, bool& unknownCharacters) {
    if (text.starts_with(utf8ByteOrderMark)) text.remove_prefix(utf8ByteOrderMark.size());
    // Starting with one empty line keeps back() valid before the first line feed.
    std::vector<std::string> lines(1);
    for (char32_t codePoint : decodeUtf8(text)) {
        // Dropping carriage returns makes CR LF and plain LF files give the same lines.
        if (codePoint == '\r') continue;
        if (codePoint == '\n') {
            lines.emplace_back();
            continue;
        }
        lines.back() += atariCharacter(codePoint, unknownCharacters);
    }
    dropTrailingBlanks(lines);
    return lines;
}

MenuText splitMenuText(std::vector<std::string> lines) {
    MenuText text;
    // The comparison is exact: blanks behind the dashes are gone after convertMenuText, but blanks
    // before them prevent a match. A second "---" becomes a title.
    const auto line = std::find(lines.begin(), lines.end(), separator);
    text.introLines.assign(lines.begin(), line);
    if (line != lines.end()) text.titles.assign(line + 1, lines.end());
    return text;
}

std::string imageNameIntro(const std::string& imageFileName) {
    std::string name = firstLine(imageFileName.substr(0, imageFileName.find('.')), screenColumns);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    // firstLine limits the name to 40 characters, so the subtraction cannot wrap; "games.atr"
    // gives GAMES behind (40 - 5) / 2 = 17 blanks.
    return std::string((screenColumns - name.size()) / 2, ' ') + name;
}

std::string titleFromFileName(const std::string& fileName, const std::string& atariName) {
    // Only the last extension goes, so "game.v2.xex" becomes "game.v2", while ".xex" leaves
    // nothing and takes the Atari name.
    const std::string title = firstLine(fileName.substr(0, fileName.rfind('.')), maxTitleLength);
    return title.empty() ? atariName : title;
}

Bytes menuScreen(const std::vector<std::string>& introLines,
                 const std::vector<std::string>& titles) {
    checkLayout(introLines, titles);
    // Screen code 0 is the blank, so cells that are not written stay empty.
    Bytes screen(screenRows * screenColumns, 0);
    std::size_t row = 0;
    for (const std::string& line : introLines)
        putText(screen, row++, 0, line);
    if (!introLines.empty()) ++row;
    for (std::size_t i = 0; i < titles.size(); ++i, ++row) {
        // The modulo gives the tenth title the key 0: (9 + 1) % 10 = 0.
        const char key = static_cast<char>('0' + (i + 1) % 10);
        // The inverse bit is added after the conversion, since it belongs to the screen code.
        screen[row * screenColumns + keyColumn] =
            screenCodeOf(static_cast<std::uint8_t>(key)) | inverseVideo;
        putText(screen, row, titleColumn, titles[i]);
    }
    return screen;
}

}  // namespace atr
