/*
 * Translates names between the padded 8+3 byte fields of a directory entry, a host-safe spelling
 * and the patterns a user types. Bytes a host file name cannot carry become "%" and two hex digits
 * on the way out, and the functions that take names back in decode them first. Paths inside an
 * image use backslashes, and findEntries joins the path, case and wildcard helpers to select
 * entries from an engine's listing. Case conversion covers ASCII letters only, so bytes from 0x80
 * up pass unchanged.
 */
#include "fs/names.h"

#include <array>
#include <cstring>

#include "fs/file_system.h"

namespace atr {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

bool isAsciiLower(unsigned char c) {
    return c >= 'a' && c <= 'z';
}
bool isAsciiUpper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}
bool isAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The -1 for a character that is no hex digit lets decodeEscapes tell a real escape from a plain
// percent sign.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void appendEscape(std::string& text, unsigned char byte) {
    text += '%';
    text += hexDigits[byte >> 4];
    text += hexDigits[byte & 0x0F];
}

// The percent sign counts as unsafe so that a literal one is escaped too and decodeEscapes can
// restore it. The range test comes first because strchr would find the terminator for a zero byte.
bool isHostSafe(unsigned char byte) {
    return byte >= 33 && byte <= 126 && std::strchr("\\/:*?\"<>|%", byte) == nullptr;
}

// Expects upper case. Only the digits 1 to 9 make a numbered device, so COM1 is reserved while
// COM0 and COM10 are not.
bool isReservedDeviceName(const std::string& upper) {
    static const std::array<const char*, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (const char* name : plain) {
        if (upper == name) return true;
    }
    const bool numbered =
        upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT"));
    return numbered && upper[3] >= '1' && upper[3] <= '9';
}

bool isAtariNameCharacter(unsigned char c) {
    return isAsciiLower(c) || isAsciiUpper(c) || isAsciiDigit(c) || c == '-' || c == '@' ||
           c == '_' || c >= 0x80;
}

// The limit counts kept characters, so dropped ones take no room: "MY LONG NAME" with a limit of 8
// gives "MYLONGNA".
std::string filterNamePart(const std::string& part, std::size_t limit, bool keepCase) {
    std::string kept;
    for (unsigned char c : part) {
        if (kept.size() == limit) break;
        if (!isAtariNameCharacter(c)) continue;
        kept += static_cast<char>((!keepCase && isAsciiLower(c)) ? c - 'a' + 'A' : c);
    }
    return kept;
}

std::string padded(const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field;
}

std::string directoryPart(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Both texts must already be in the same case. On a mismatch only the latest star is retried,
// taking one more character each time: "*AB" on "AAB" first tries the star as empty, fails at the
// second A, then lets it take one A and matches.
bool matchUpper(const std::string& pattern, const std::string& name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starPattern = std::string::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (starPattern != std::string::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over once the name is used up match nothing, so "AB*" accepts "AB".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

std::string upperCase(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        if (isAsciiLower(static_cast<unsigned char>(c))) c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

std::string lowerCase(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        if (isAsciiUpper(static_cast<unsigned char>(c))) c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// A percent sign without two hex digits after it stays as it is: "%41" becomes "A", but "%4" and
// "%ZZ" are unchanged.
std::string decodeEscapes(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            result += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

// Trailing spaces are padding and are dropped, while a space inside the field is kept as "%20".
std::string hostSafeText(const std::uint8_t* bytes, std::size_t length) {
    while (length > 0 && bytes[length - 1] == ' ')
        --length;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        if (isHostSafe(bytes[i])) {
            text += static_cast<char>(bytes[i]);
        } else {
            appendEscape(text, bytes[i]);
        }
    }
    return text;
}

std::string displayName(const std::uint8_t* name8, const std::uint8_t* ext3) {
    std::string name = hostSafeText(name8, 8);
    // Escaping the first letter is enough to avoid the device name: "CON" becomes "%43ON", which
    // still decodes to "CON".
    if (isReservedDeviceName(upperCase(name))) {
        std::string escaped;
        appendEscape(escaped, static_cast<unsigned char>(name[0]));
        name = escaped + name.substr(1);
    }
    const bool blankExtension = ext3[0] == ' ' && ext3[1] == ' ' && ext3[2] == ' ';
    if (blankExtension) return name;
    return name + "." + hostSafeText(ext3, 3);
}

// The path is split before decoding, so an escaped slash cannot act as a separator. The last dot
// begins the extension and earlier ones are filtered out: "a.b.txt" gives "AB.TXT" unless case is
// kept.
std::string toAtariName(const std::string& hostPath, bool keepCase) {
    const std::size_t separator = hostPath.find_last_of("/\\");
    const std::string fileName =
        decodeEscapes(separator == std::string::npos ? hostPath : hostPath.substr(separator + 1));
    const std::size_t dot = fileName.rfind('.');
    const std::string base = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string extension =
        dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    std::string atariBase = filterNamePart(base, 8, keepCase);
    const std::string atariExtension = filterNamePart(extension, 3, keepCase);
    if (atariBase.empty()) atariBase = "NONAME";
    return atariExtension.empty() ? atariBase : atariBase + "." + atariExtension;
}

// Both parts come back at their full field width, cut or padded with spaces: "GAME.COM" gives
// "GAME" plus four spaces, and "COM".
std::pair<std::string, std::string> splitAtariName(const std::string& atariName) {
    const std::string name = decodeEscapes(atariName);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {padded(name, 8), padded("", 3)};
    return {padded(name.substr(0, dot), 8), padded(name.substr(dot + 1), 3)};
}

// Gives the digit after the two autorun letters, so "GAME.AR3" with "AR" is slot 3, or -1 when the
// name has no slot. An empty autorunExtension, meaning no known convention, fails the size test at
// once.
int autorunSlotOf(const std::string& fileName, const std::string& autorunExtension) {
    if (autorunExtension.size() != 2) return -1;
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || fileName.size() - dot - 1 != 3) return -1;
    const std::string extension = upperCase(fileName.substr(dot + 1));
    if (extension.compare(0, 2, autorunExtension) != 0) return -1;
    const unsigned char digit = static_cast<unsigned char>(extension[2]);
    return isAsciiDigit(digit) ? digit - '0' : -1;
}

// Separators are trimmed at both ends only, so "/GAMES>SUB/" becomes "GAMES\SUB" while doubled
// ones inside remain.
std::string normalizeImagePath(const std::string& path) {
    std::string result = path;
    for (char& c : result) {
        if (c == '/' || c == '>') c = '\\';
    }
    const std::size_t first = result.find_first_not_of('\\');
    if (first == std::string::npos) return "";
    const std::size_t last = result.find_last_not_of('\\');
    return result.substr(first, last - first + 1);
}

bool wildcardMatch(const std::string& pattern, const std::string& name) {
    const std::string upperPattern = upperCase(pattern);
    const std::string upperName = upperCase(name);
    if (matchUpper(upperPattern, upperName)) return true;
    // Names without an extension carry no dot, so "*.*" would miss "README"; dropping the ".*"
    // leaves "*", which matches it.
    const bool endsInDotStar =
        upperPattern.size() >= 2 && upperPattern.compare(upperPattern.size() - 2, 2, ".*") == 0;
    return endsInDotStar && upperName.find('.') == std::string::npos &&
           matchUpper(upperPattern.substr(0, upperPattern.size() - 2), upperName);
}

// Wildcards work only in the last path component; the directory part must be equal apart from
// case. With an empty pattern the last component of baseDir becomes the name pattern, so the
// directory's own entry is sought, not its contents.
std::vector<DirEntry> findEntries(const FileSystem& fs, const std::string& pattern,
                                  const std::string& baseDir, bool deleted) {
    const std::string relative = normalizeImagePath(pattern);
    std::string full = relative;
    if (!baseDir.empty()) full = relative.empty() ? baseDir : baseDir + "\\" + relative;
    full = normalizeImagePath(full);
    const std::size_t slash = full.rfind('\\');
    const std::string wantedDirectory = upperCase(directoryPart(full));
    const std::string namePattern = slash == std::string::npos ? full : full.substr(slash + 1);

    std::vector<DirEntry> selected;
    for (DirEntry& entry : fs.listDirectory(deleted)) {
        // Asking for deleted entries can bring live ones along in the listing, so each entry is
        // tested again.
        if (entry.isDeleted != deleted) continue;
        if (upperCase(directoryPart(entry.path)) != wantedDirectory) continue;
        // Matching both spellings lets a pattern be typed with the escapes or with the characters
        // they stand for.
        if (wildcardMatch(namePattern, entry.fileName) ||
            wildcardMatch(namePattern, decodeEscapes(entry.fileName))) {
            selected.push_back(std::move(entry));
        }
    }
    return selected;
}

}  // namespace atr
