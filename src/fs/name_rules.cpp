#include "fs/name_rules.h"

#include <cstring>

#include "image/bytes.h"

namespace atr {

namespace {

constexpr std::size_t nameLength = 8;
constexpr std::size_t extensionLength = 3;
// Besides letters and digits, the characters that some DOS or tool puts in names.
constexpr char toolExtras[] = "-@_";
// The end of a typed line in ATASCII: no typed name holds it.
constexpr std::uint8_t atasciiReturn = 0x9B;

bool isUpperOrDigit(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isLetterOrDigit(std::uint8_t c) {
    return isUpperOrDigit(c) || (c >= 'a' && c <= 'z');
}

// strchr finds the terminator for a zero byte.
bool holds(const char* characters, std::uint8_t c) {
    return c != 0 && std::strchr(characters, c) != nullptr;
}

std::string byteText(std::uint8_t c) {
    if (c > ' ' && c < 0x7F) return std::string("\"") + static_cast<char>(c) + "\"";
    return "byte " + hexText(c, 2);
}

// The length of a field without its padding.
std::size_t usedLength(const std::uint8_t* field, std::size_t length) {
    while (length > 0 && field[length - 1] == ' ')
        --length;
    return length;
}

// What makes the field unusable for every DOS, or "".
std::string unusable(const std::uint8_t* field, std::size_t length) {
    const std::size_t used = usedLength(field, length);
    for (std::size_t i = 0; i < used; ++i) {
        const std::uint8_t c = field[i];
        if (c == ' ') return "a space inside";
        const bool control = c < ' ' || c == 0x7F || c == atasciiReturn;
        const bool punctuation = c < 0x80 && !isLetterOrDigit(c) && !holds(toolExtras, c);
        if (control || punctuation) return byteText(c);
    }
    return "";
}

// What this DOS may not accept in the field, or "".
std::string unaccepted(const std::uint8_t* field, std::size_t length, const NameRules& rules,
                       bool isName) {
    const std::size_t used = usedLength(field, length);
    for (std::size_t i = 0; i < used; ++i) {
        const std::uint8_t c = field[i];
        if (isName && i == 0 && rules.letterFirst && c >= '0' && c <= '9') return "a digit first";
        if (isUpperOrDigit(c) || (c < 0x80 && holds(rules.extras.c_str(), c))) continue;
        return byteText(c);
    }
    return "";
}

}  // namespace

std::optional<Finding> nameFinding(const std::string& path, const std::uint8_t* name8,
                                   const std::uint8_t* ext3, const NameRules& rules) {
    std::string reason =
        usedLength(name8, nameLength) == 0 ? "no name" : unusable(name8, nameLength);
    if (reason.empty()) reason = unusable(ext3, extensionLength);
    const bool problem = !reason.empty() && rules.dosKnown;
    if (reason.empty()) reason = unaccepted(name8, nameLength, rules, true);
    if (reason.empty()) reason = unaccepted(ext3, extensionLength, rules, false);
    if (reason.empty()) return std::nullopt;
    if (problem) return Finding{"name", path, path + " has a name DOS cannot use: " + reason};
    const std::string dos = rules.dosKnown ? rules.dos : "the DOS of this disk";
    return Finding{"name", path, path + " has a name " + dos + " may not accept: " + reason, true};
}

}  // namespace atr
