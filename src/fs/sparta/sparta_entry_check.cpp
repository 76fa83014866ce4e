// What the check reads in the entries of a SpartaDOS volume: names the DOS cannot use, dates
// that cannot be, and directory lengths that disagree with the maps.
//
// SpartaDOS takes A-Z, 0-9 and "_" in names, a digit first too. A date of all zero bytes is
// that of a system without a clock. A directory's header gives its length; its entry in the
// parent keeps 0 (SpartaDOS 2/3), the length of an empty directory (SpartaDOS X, never updated)
// or the header's length.
#include <algorithm>
#include <map>

#include "fs/atr_error.h"
#include "fs/name_rules.h"
#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_layout.h"

namespace atr {

using namespace sparta;

namespace {

constexpr std::uint32_t dateBytes = 6;
constexpr int lastHour = 23;
constexpr int lastMinute = 59;

// Two-digit years stand for 1978-2077, where every fourth is a leap year (2000 too).
int daysInMonth(int month, int twoDigitYear) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = twoDigitYear % 4 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// What is impossible in the date and time of a 23-byte entry, "" when nothing is.
std::string impossibleDate(const std::uint8_t* raw) {
    const std::uint8_t* date = raw + entryDay;
    if (std::all_of(date, date + dateBytes, [](std::uint8_t b) { return b == 0; })) return "";
    const int day = raw[entryDay];
    const int month = raw[entryMonth];
    const int year = raw[entryYear];
    std::vector<std::string> wrong;
    if (month < 1 || month > 12) {
        wrong.push_back("month " + std::to_string(month));
        if (day < 1 || day > 31) wrong.push_back("day " + std::to_string(day));
    } else if (day < 1 || day > daysInMonth(month, year)) {
        wrong.push_back("day " + std::to_string(day) + " of month " + std::to_string(month));
    }
    if (raw[entryHour] > lastHour) wrong.push_back("hour " + std::to_string(raw[entryHour]));
    if (raw[entryMinute] > lastMinute)
        wrong.push_back("minute " + std::to_string(raw[entryMinute]));
    if (raw[entrySecond] > lastMinute)
        wrong.push_back("second " + std::to_string(raw[entrySecond]));
    std::string text;
    for (const std::string& part : wrong)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

void addDateFinding(std::vector<Finding>& findings, const std::string& place,
                    const std::string& what, const std::uint8_t* raw) {
    const std::string wrong = impossibleDate(raw);
    if (!wrong.empty())
        findings.push_back({"date", place, what + " has an impossible date: " + wrong});
}

std::string directoryName(const std::string& path) {
    return path.empty() ? "the root directory" : "directory " + path;
}

std::string directoryPlace(const std::string& path) {
    return path.empty() ? "the root directory" : path;
}

// A directory's length as its header gives it, against the data sectors its maps hold.
struct HeaderLength {
    std::uint32_t declared;
    std::uint32_t heldSectors;
    bool beyondMaps;
};

HeaderLength headerLength(const SpartaDisk& disk, std::uint32_t map, const Bytes& directory) {
    const std::uint32_t declared = le24(directory.data() + entrySize24);
    const auto held = static_cast<std::uint32_t>(disk.dataSectors(map).size());
    const std::uint64_t needed =
        (std::uint64_t{declared} + disk.sectorSize() - 1) / disk.sectorSize();
    return {declared, held, needed > held};
}

void addHeaderLengthFinding(std::vector<Finding>& findings, const HeaderLength& length,
                            const std::string& path) {
    if (!length.beyondMaps) return;
    findings.push_back({"size", directoryPlace(path),
                        directoryName(path) + ": its header says " +
                            std::to_string(length.declared) + " bytes, its maps hold " +
                            std::to_string(length.heldSectors) + " data sectors"});
}

// The length a parent records for a subdirectory: 0, that of an empty directory or the
// header's are what DOSes write. More than the maps hold is a problem; anything else may be a
// length kept from earlier and is noted.
void addRecordedLengthFinding(std::vector<Finding>& findings, const SpartaDisk& disk,
                              const DirEntry& entry, const std::uint8_t* raw,
                              const Bytes& directory) {
    const std::uint32_t recorded = le24(raw + entrySize24);
    const HeaderLength length = headerLength(disk, entry.firstSector, directory);
    if (recorded == 0 || recorded == entrySize || recorded == length.declared) return;
    const std::uint64_t held = std::uint64_t{length.heldSectors} * disk.sectorSize();
    findings.push_back({"size", entry.path,
                        entry.path + " is recorded as " + std::to_string(recorded) +
                            " bytes, its header says " + std::to_string(length.declared),
                        recorded <= held});
}

}  // namespace

// Each directory the listing enters, by first map, with its path ("" for the root) and bytes.
struct SpartaFs::ReadDirectories {
    std::map<std::uint32_t, std::string> paths;
    std::map<std::uint32_t, Bytes> contents;
};

SpartaFs::ReadDirectories SpartaFs::readDirectories(const std::vector<DirEntry>& entries) const {
    ReadDirectories read;
    read.paths.emplace(disk_.rootMap(), "");
    for (const DirEntry& entry : entries) {
        if (entry.isDirectory && !entry.isDamaged)
            read.paths.emplace(entry.firstSector, entry.path);
    }
    for (const auto& [map, path] : read.paths) {
        try {
            read.contents.emplace(map, disk_.readDirectory(map));
        } catch (const AtrError&) {
            // Unreadable: the owner walk reports it.
        }
    }
    return read;
}

void SpartaFs::addEntryFindings(std::vector<Finding>& findings) const {
    const NameRules rules{dosName(), "_", false, true};
    const std::vector<DirEntry> entries = listDirectory(false);
    const ReadDirectories read = readDirectories(entries);
    for (const DirEntry& entry : entries) {
        const auto holder = read.contents.find(entry.dirLocation);
        if (holder == read.contents.end() ||
            entryOffset(entry.entryIndex) + entrySize > holder->second.size()) {
            continue;
        }
        const std::uint8_t* raw = holder->second.data() + entryOffset(entry.entryIndex);
        if (auto name = nameFinding(entry.path, raw + entryName, raw + entryExtension, rules)) {
            findings.push_back(std::move(*name));
        }
        addDateFinding(findings, entry.path, entry.path, raw);
        const auto own = read.contents.find(entry.firstSector);
        if (entry.isDirectory && !entry.isDamaged && own != read.contents.end()) {
            addRecordedLengthFinding(findings, disk_, entry, raw, own->second);
        }
    }
    for (const auto& [map, directory] : read.contents) {
        const std::string& path = read.paths.at(map);
        addDateFinding(findings, directoryPlace(path), "the header of " + directoryName(path),
                       directory.data());
        addHeaderLengthFinding(findings, headerLength(disk_, map, directory), path);
    }
}

// A header that claims more than the maps hold, where the entries end inside what they hold:
// the end proves the length, and the header is set to it.
std::vector<std::string> SpartaFs::repairDirectoryLengths(const SectorOwners& owners) {
    std::vector<std::string> repairs;
    const ReadDirectories read = readDirectories(listDirectory(false));
    for (const auto& [map, directory] : read.contents) {
        const HeaderLength length = headerLength(disk_, map, directory);
        if (!length.beyondMaps || directory.size() >= length.declared) continue;
        const SectorOwners::Id owner = owners.directoryAt(map);
        if (owner == SectorOwners::nobody) continue;
        Bytes whole;
        try {
            owners.requireUnshared(owner);
            whole = disk_.readWritableDirectory(map);
        } catch (const AtrError&) {
            continue;  // shared or damaged: left as it is
        }
        disk_.writeDirectory(map, whole);
        repairs.push_back("the header of " + directoryName(read.paths.at(map)) + " set to " +
                          std::to_string(whole.size()) + " bytes (was " +
                          std::to_string(length.declared) + ")");
    }
    return repairs;
}

}  // namespace atr
