/*
 * Builds a unique 8.3 name by filtering the two halves of the host name, filling in defaults and
 * then numbering until no taken name matches.
 */
#include "nodos/program_names.h"

#include <algorithm>

namespace atr {

namespace {

constexpr std::size_t nameLength = 8;
constexpr std::size_t extensionLength = 3;
// More names than this cannot be needed: a disk holds at most 11 programs.
constexpr int maxCounter = 1000;

std::string keepNameCharacters(const std::string& text, std::size_t limit) {
    std::string kept;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The limit counts kept characters, so dropped ones such as spaces use up no room.
        if (kept.size() == limit) break;
        if (u >= 'a' && u <= 'z') {
            kept += static_cast<char>(u - 'a' + 'A');
        } else if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_') {
            kept += c;
        }
    }
    return kept;
}

bool isTaken(const std::vector<std::string>& taken, const std::string& name) {
    return std::find(taken.begin(), taken.end(), name) != taken.end();
}

}  // namespace

std::string programAtariName(const std::string& fileName, const std::vector<std::string>& taken) {
    // The last dot splits the name: "a.b.xex" gives AB.XEX. Without a dot, `substr` takes the
    // whole text as the name.
    const std::size_t dot = fileName.rfind('.');
    std::string name = keepNameCharacters(fileName.substr(0, dot), nameLength);
    std::string extension = dot == std::string::npos
                                ? ""
                                : keepNameCharacters(fileName.substr(dot + 1), extensionLength);
    if (name.empty()) name = "PROGRAM";
    if (extension.empty()) extension = "XEX";
    std::string candidate = name + "." + extension;
    for (int counter = 2; isTaken(taken, candidate) && counter < maxCounter; ++counter) {
        const std::string digits = std::to_string(counter);
        // The name is shortened to make room for the digits: LONGNAME becomes LONGNAM2, and with
        // counter 10 LONGNA10.
        candidate = name.substr(0, nameLength - digits.size()) + digits + "." + extension;
    }
    return candidate;
}

}  // namespace atr
