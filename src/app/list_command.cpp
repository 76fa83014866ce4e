// -l / -L: the directory tree with attributes, sizes, dates and totals; with -json the same as
// one JSON document.
#include <cstdint>
#include <cstdio>

#include "app/commands.h"
#include "app/json_document.h"
#include "platform/console.h"

namespace atr {

namespace {

// Filled by count() for both the text and the JSON listing, so the two outputs give the same
// totals.
struct ListingTotals {
    std::uint32_t files = 0;
    std::uint32_t directories = 0;
    std::uint32_t bytes = 0;
};

// A date takes 16 characters, such as "1987-03-05 09:07", the width entryLine reserves; for an
// entry without a date the padding there keeps the path in its column.
std::string dateText(const DirEntry& entry) {
    const fileTime& time = entry.time;
    if (!time.hasDate()) return "";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute);
    return buffer;
}

// Each note brings its own two leading spaces, so several can follow one another and none leaves
// the line without trailing blanks. An autorun slot of 0 counts as a slot.
std::string notesText(const DirEntry& entry) {
    std::string notes;
    if (entry.autorunSlot >= 0) notes += "  [autorun " + std::to_string(entry.autorunSlot) + "]";
    if (entry.isDeleted) notes += "  [deleted]";
    if (entry.isDamaged) notes += "  [damaged]";
    return notes;
}

// The size is made into text first, so that "<DIR>" and a number can share one right-aligned
// column. A directory's path ends in "\" here, while the path in its entry stays as it is.
std::string entryLine(const DirEntry& entry) {
    const std::string size = entry.isDirectory ? "<DIR>" : std::to_string(entry.size);
    return formatText("%s %9s %5u  %-16s  %s%s%s\n", attributeText(entry).c_str(), size.c_str(),
                      static_cast<unsigned>(entry.sectorCount), dateText(entry).c_str(),
                      entry.path.c_str(), entry.isDirectory ? "\\" : "", notesText(entry).c_str());
}

// Deleted entries appear in the listing but not in the totals: files of 100 and 200 bytes and a
// deleted one of 300 give 2 files and 300 bytes. Directories add to their own count and not to the
// bytes.
void count(ListingTotals& totals, const DirEntry& entry) {
    if (entry.isDeleted) return;
    if (entry.isDirectory) {
        ++totals.directories;
    } else {
        ++totals.files;
        totals.bytes += entry.size;
    }
}

Json totalsJson(const ListingTotals& totals) {
    return {{"files", totals.files}, {"directories", totals.directories}, {"bytes", totals.bytes}};
}

void writeListingDocument(const CommandLine& commandLine, const std::string& command,
                          const std::vector<DirEntry>& entries) {
    Json document = diskDocument(commandLine, command);
    // list refers to a member inside document. ordered_json keeps its members in a vector, so
    // adding another may move them and leave the reference dangling; "totals" is therefore added
    // after the last use of list.
    Json& list = document["entries"] = Json::array();
    ListingTotals totals;
    for (const DirEntry& entry : entries) {
        list.push_back(entryJson(entry));
        count(totals, entry);
    }
    document["totals"] = totalsJson(totals);
    writeOut(documentText(document));
}

}  // namespace

// command is used for the JSON document alone, where it becomes the "command" member.
// includeDeleted decides what the file system is asked for; nothing is filtered out afterwards.
void listImage(CommandLine& commandLine, bool includeDeleted, const std::string& command) {
    const FileSystem& fs = *commandLine.fileSystem;
    const std::vector<DirEntry> entries = fs.listDirectory(includeDeleted);
    if (commandLine.jsonOutput) {
        writeListingDocument(commandLine, command, entries);
        return;
    }
    // The text is gathered and written in one piece at the end, so an exception on the way leaves
    // no half listing on the output.
    std::string text = formatText("Image: %s\n", host::displayText(commandLine.imagePath).c_str());
    text += formatText("DOS  : %s, %s", fs.dosName().c_str(), commandLine.image.describe().c_str());
    if (!fs.volumeName().empty()) text += formatText(", volume %s", fs.volumeName().c_str());
    text += "\n\nAttr      Size   Sec  Date              Name\n";
    ListingTotals totals;
    for (const DirEntry& entry : entries) {
        text += entryLine(entry);
        count(totals, entry);
    }
    const std::uint32_t freeSectors = fs.freeSectors();
    text += formatText("\n%u file(s), %u dir(s), %u bytes; free %u sectors (%u bytes)\n",
                       totals.files, totals.directories, totals.bytes, freeSectors,
                       static_cast<std::uint32_t>(freeSectors * fs.bytesPerDataSector()));
    writeOut(text);
}

}  // namespace atr
