#pragma once
// The menu screen of a NoDOS menu disk, from the user's menu text: intro lines at the top, then
// a line "---", then one title per program. Text is UTF-8; what the Atari cannot show becomes
// "?" (accented letters lose their accent).
#include <string>
#include <string_view>
#include <vector>

#include "image/bytes.h"

namespace atr {

struct MenuText {
    std::vector<std::string> introLines;  // ATASCII
    std::vector<std::string> titles;      // as many as the text gives, possibly fewer than programs
};

// The text as lines of printable ATASCII, trailing blanks and trailing empty lines dropped;
// `unknownCharacters` is set when a character became "?".
std::vector<std::string> convertMenuText(std::string_view text, bool& unknownCharacters);

// Splits at the first line "---"; without one every line is intro text.
MenuText splitMenuText(std::vector<std::string> lines);

// The intro line of a menu without a menu text: the image's name up to its first ".", in
// capitals, centred on the 40 columns.
std::string imageNameIntro(const std::string& imageFileName);

// The title of a program without one in the menu text: its file name without the extension, or
// when nothing of it is left, its Atari name.
std::string titleFromFileName(const std::string& fileName, const std::string& atariName);

// The 24 x 40 screen codes of the menu; fails when the rows, a line or a title do not fit.
Bytes menuScreen(const std::vector<std::string>& introLines,
                 const std::vector<std::string>& titles);

}  // namespace atr
