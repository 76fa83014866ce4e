// Turbo 2000 tape files. A header block has flag 0 and 17 bytes: +0 type, +1 name (10 bytes),
// +11 load address, +13 length, +15 run address; the data block after it has flag $FF.
#include "fs/boot/turbo_files.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>

#include "fs/names.h"

namespace atr {

namespace {

constexpr std::uint8_t headerFlag = 0x00;
constexpr std::uint8_t dataFlag = 0xFF;
constexpr std::size_t headerLength = 17;
constexpr std::size_t nameLength = 10;
// Type 3 is the one type that pairFile wraps as an XEX; data under another type is kept as bare
// bytes.
constexpr std::uint8_t binaryLoadType = 3;

// The exact length matters beyond recognition: pairFile reads header offsets up to 16 without
// testing again. Checksums are not asked here, so a pair with a bad one still stays together and
// is marked damaged.
bool isHeaderAndData(const std::vector<TurboBlock>& blocks, std::size_t i) {
    return blocks[i].flag == headerFlag && blocks[i].contents.size() == headerLength &&
           i + 1 < blocks.size() && blocks[i + 1].flag == dataFlag;
}

std::string blockName(std::size_t position) {
    char text[32];
    std::snprintf(text, sizeof text, "BLOCK%02zu.BIN", position);
    return text;
}

// The percent sign is escaped too, so a literal one in a name cannot be mistaken for the start of
// an escape. A space is escaped only in front; inside the name it stays.
bool escapedInTurboName(std::uint8_t byte, std::size_t index) {
    static constexpr std::string_view reserved = "\\/:*?\"<>|%";
    return byte < 32 || byte > 126 || (byte == ' ' && index == 0) ||
           reserved.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Header bytes 1-10 without trailing spaces, with bytes a host cannot take written as %XX.
std::string turboName(const Bytes& header) {
    std::size_t length = nameLength;
    // The name starts at offset 1, so header[length] is the last character still kept. Ten spaces
    // leave length 0 and an empty name, which pairFile replaces.
    while (length > 0 && header[length] == ' ')
        --length;
    std::string name;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = header[1 + i];
        if (!escapedInTurboName(byte, i)) {
            name += static_cast<char>(byte);
            continue;
        }
        // Room for three characters and the closing null: '*' becomes %2A.
        char escape[4];
        std::snprintf(escape, sizeof escape, "%%%02X", byte);
        name += escape;
    }
    return name;
}

// A binary-load file: the data as one segment at its load address, then the run address.
Bytes binaryLoadFile(std::uint16_t load, std::uint16_t run, const Bytes& data) {
    constexpr std::size_t headerSize = 6;  // FF FF, start, end
    Bytes file(headerSize + data.size() + 6);
    file[0] = 0xFF;
    file[1] = 0xFF;
    putLe16(&file[2], load);
    // The end address is inclusive: 100 bytes at $2000 end at $2063. Empty data would put the end
    // before the start, so pairFile calls this only with data.
    putLe16(&file[4], static_cast<std::uint32_t>(load + data.size() - 1));
    std::copy(data.begin(), data.end(), file.begin() + headerSize);
    // The run segment: $02E0-$02E1 holds the run address.
    std::uint8_t* runSegment = &file[headerSize + data.size()];
    putLe16(runSegment, 0x02E0);
    putLe16(runSegment + 2, 0x02E1);
    putLe16(runSegment + 4, run);
    return file;
}

TurboFile pairFile(const TurboBlock& header, const TurboBlock& data, std::size_t position) {
    const Bytes& fields = header.contents;
    const std::uint16_t load = le16(&fields[11]);
    const std::uint16_t run = le16(&fields[15]);
    // A sum of exactly 65536 still fits, since the last byte then lies at $FFFF: 256 bytes at
    // $FF00 pass, 257 do not and stay a plain .BIN. The sum is taken in std::size_t, so it does
    // not wrap at 16 bits.
    const bool isXex = fields[0] == binaryLoadType && !data.contents.empty() &&
                       load + data.contents.size() <= 65536;
    TurboFile file;
    file.name = turboName(fields);
    if (file.name.empty()) file.name = "TURBO" + std::to_string(position);
    if (file.name.find('.') == std::string::npos) file.name += isXex ? ".XEX" : ".BIN";
    file.contents = isXex ? binaryLoadFile(load, run, data.contents) : data.contents;
    file.isDamaged = !header.checksumOk || !data.checksumOk;
    return file;
}

// GAME.XEX, GAME~2.XEX, GAME~3.XEX, ...: one more try than there are names always suffices.
std::string uniqueName(const std::string& name, std::set<std::string>& taken) {
    const std::size_t dot = name.rfind('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    std::string candidate = name;
    for (std::size_t suffix = 2; suffix <= taken.size() + 2; ++suffix) {
        // The insert both tests and claims the name, in upper case. A failed insert leaves the
        // set, and so the loop's bound, unchanged.
        if (taken.insert(upperCase(candidate)).second) break;
        candidate = base + "~" + std::to_string(suffix) + extension;
    }
    return candidate;
}

}  // namespace

std::vector<TurboFile> turboFiles(const DiskImage& image,
                                  const std::vector<std::string>& takenNames) {
    const std::vector<TurboBlock>& blocks = image.turboBlocks;
    std::set<std::string> taken;
    for (const std::string& name : takenNames)
        taken.insert(upperCase(name));
    std::vector<TurboFile> files;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        TurboFile file;
        if (isHeaderAndData(blocks, i)) {
            file = pairFile(blocks[i], blocks[i + 1], i + 1);
            // Steps over the data block just joined to its header; otherwise it would come out
            // again as a file of its own.
            ++i;
        } else {
            // The number counts blocks, not files: after one header and data pair, a lone block is
            // BLOCK03.BIN.
            file = {blockName(i + 1), blocks[i].contents, !blocks[i].checksumOk};
        }
        file.name = uniqueName(file.name, taken);
        files.push_back(std::move(file));
    }
    return files;
}

}  // namespace atr
