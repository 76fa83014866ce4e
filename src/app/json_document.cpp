/*
 * Builds JSON values from the open image, its file system and its listing, and turns a finished
 * document into text. diskDocument supplies the members that the documents share; a command adds
 * its own to the result and hands it to documentText. The volume name is escaped before it goes
 * in, while other strings may hold bytes that are not UTF-8 until documentText replaces them.
 */
#include "app/json_document.h"

#include <cstdio>

namespace atr {

namespace {

const char* formatName(ImageKind kind) {
    switch (kind) {
        case ImageKind::Atr:
            return "ATR";
        case ImageKind::Atx:
            return "ATX";
        case ImageKind::Cas:
            return "CAS";
        case ImageKind::Xfd:
            return "XFD";
        case ImageKind::Dcm:
            return "DCM";
        case ImageKind::Pro:
            return "PRO";
    }
    // The switch has no default label, so a compiler that checks switches can point out a new kind
    // without a case; such a kind would show as "?".
    return "?";
}

// A tape has no sectors to speak of: it counts its files and Turbo 2000 blocks instead.
Json geometryJson(const DiskImage& image) {
    Json geometry = {{"description", image.describe()}};
    if (image.sourceKind == ImageKind::Cas) {
        geometry["tapeFiles"] = image.tapeFiles.size();
        geometry["turboBlocks"] = image.turboBlocks.size();
    } else {
        geometry["sectors"] = image.sectorCount;
        geometry["sectorSize"] = image.sectorSize;
        geometry["density"] = image.densityName();
    }
    return geometry;
}

Json protectionJson(const DroppedProtection& protection) {
    return {{"flawedSectors", protection.flawedSectors},
            {"missingSectors", protection.missingSectors},
            {"extraCopies", protection.extraCopies}};
}

// An empty volume name or autorun extension becomes null, so a reader need not treat "" as a
// special case.
Json textOrNull(const std::string& text) {
    return text.empty() ? Json(nullptr) : Json(text);
}

// ISO 8601 local time without a zone, as the disk keeps it.
Json dateJson(const fileTime& time) {
    if (!time.hasDate()) return nullptr;
    char buffer[64];
    // Zero padding keeps the fields at equal width: 5 March 1987, 9:07 becomes
    // "1987-03-05T09:07:00", which also sorts by time as plain text.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return buffer;
}

}  // namespace

Json diskDocument(const CommandLine& commandLine, const std::string& command) {
    const FileSystem& fs = *commandLine.fileSystem;
    // Read once, so that the sector and byte figures agree. The bytes are multiplied in 64 bits
    // and do not wrap at 4 GiB.
    const std::uint32_t freeSectors = fs.freeSectors();
    return {
        {"command", command},
        {"image", hostPathText(commandLine.imagePath)},
        {"format", formatName(commandLine.image.sourceKind)},
        {"geometry", geometryJson(commandLine.image)},
        {"dos", fs.dosName()},
        {"readOnly", fs.isReadOnly()},
        {"volume", textOrNull(inImageText(fs.volumeName()))},
        {"autorunExtension", textOrNull(fs.autorunExtension)},
        {"protection", protectionJson(commandLine.image.protection)},
        {"free",
         {{"sectors", freeSectors},
          {"bytes", static_cast<std::uint64_t>(freeSectors) * fs.bytesPerDataSector()}}},
    };
}

// A negative autorunSlot means no slot and becomes null; slot 0 is a real one and stays a number,
// hence the test for >= 0.
Json entryJson(const DirEntry& entry) {
    return {
        {"path", entry.path},
        {"name", entry.fileName},
        {"type", entry.isDirectory ? "directory" : "file"},
        {"size", entry.size},
        {"sectors", entry.sectorCount},
        {"firstSector", entry.firstSector},
        {"date", dateJson(entry.time)},
        {"attributes", attributeText(entry)},
        {"locked", entry.isLocked},
        {"hidden", entry.isHidden},
        {"archived", entry.isArchived},
        {"deleted", entry.isDeleted},
        {"damaged", entry.isDamaged},
        {"autorun", entry.autorunSlot >= 0 ? Json(entry.autorunSlot) : Json(nullptr)},
    };
}

Json findingsJson(const std::vector<Finding>& findings) {
    // An explicit array prints as [] when there are no findings; a default Json would print as
    // null.
    Json list = Json::array();
    for (const Finding& finding : findings) {
        list.push_back({{"kind", finding.kind},
                        {"place", finding.place},
                        {"message", finding.message},
                        {"note", finding.note}});
    }
    return list;
}

std::string inImageText(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        // Where char is signed, byte $9B would be negative: it would fail the range test correctly
        // but print as FFFFFF9B instead of 9B.
        const auto byte = static_cast<unsigned char>(c);
        // "%" is escaped too, so that an escape can be told from text: "50%" becomes "50%25".
        if (byte >= 0x20 && byte <= 0x7E && byte != '%') {
            text += c;
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            text += escape;
        }
    }
    return text;
}

std::string hostPathText(const std::filesystem::path& path) {
    // u8string() has char8_t elements, so the bytes are copied one by one into a plain string,
    // unchanged.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string documentText(const Json& document) {
    // An indent of -1 puts everything on one line. Without the replace handler, dump() would throw
    // on the first byte that is not UTF-8.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string attributeText(const DirEntry& entry) {
    // The four positions are independent except the first, where deleted wins over directory: a
    // locked directory is "DL--", a deleted one "X---".
    std::string text = "----";
    if (entry.isDeleted) {
        text[0] = 'X';
    } else if (entry.isDirectory) {
        text[0] = 'D';
    }
    if (entry.isLocked) text[1] = 'L';
    if (entry.isHidden) text[2] = 'H';
    if (entry.isArchived) text[3] = 'A';
    return text;
}

}  // namespace atr
