/*
 * Translates between raw directory entries and the names and dates the rest of the program uses.
 * Names are compared as raw field bytes, so nameFields prepares a name before findLiveEntry or
 * makeEntry gets it. The date functions take a pointer to the start of the entry, not to its date.
 */
#include "fs/sparta/sparta_entry.h"

#include <algorithm>
#include <cstring>

#include "fs/names.h"
#include "fs/sparta/sparta_disk.h"
#include "fs/sparta/sparta_layout.h"

namespace atr::sparta {

namespace {

// Two-digit years below this are 20xx, the others 19xx.
constexpr int centuryPivot = 78;

}  // namespace

std::string nameFields(const std::string& atariName) {
    const auto [name, extension] = splitAtariName(atariName);
    return name + extension;
}

bool entryHasName(const Bytes& directory, std::uint32_t index, const std::string& fields) {
    // Compares entryNameFields bytes exactly, case included. The caller must pass at least that
    // many characters and an index whose slot lies inside the directory.
    return std::memcmp(directory.data() + entryOffset(index) + entryName, fields.data(),
                       entryNameFields) == 0;
}

std::optional<std::uint32_t> findLiveEntry(const Bytes& directory, const std::string& fields,
                                           std::uint32_t skipIndex) {
    const std::uint32_t slots = entrySlots(directory);
    // Counting starts at 1 because slot 0 is the header, which is also why a skipIndex of 0 skips
    // nothing.
    for (std::uint32_t i = 1; i <= slots; ++i) {
        if (i == skipIndex || !isLiveStatus(directory[entryOffset(i) + entryStatus])) continue;
        if (entryHasName(directory, i, fields)) return i;
    }
    return std::nullopt;
}

std::string entryDisplayName(const std::uint8_t* entry) {
    return displayName(entry + entryName, entry + entryExtension);
}

fileTime decodeDate(const std::uint8_t* entry) {
    const int day = entry[entryDay];
    const int month = entry[entryMonth];
    if (month < 1 || month > 12 || day < 1 || day > 31) return {};
    const int yearByte = entry[entryYear];
    // Year byte 85 gives 1985, while 5 gives 1905 + 100 = 2005. Times out of range wrap instead of
    // voiding the date, so hour 25 reads as 1.
    return fileTime{1900 + yearByte + (yearByte < centuryPivot ? 100 : 0),
                    month,
                    day,
                    entry[entryHour] % 24,
                    entry[entryMinute] % 60,
                    entry[entrySecond] % 60};
}

void encodeDate(std::uint8_t* entry, const fileTime& time) {
    if (!time.hasDate()) {
        // A day of 0 is what makes decodeDate return no date for this entry.
        std::fill_n(entry + entryDay, 6, 0);
        return;
    }
    entry[entryDay] = static_cast<std::uint8_t>(time.day);
    entry[entryMonth] = static_cast<std::uint8_t>(time.month);
    // 2005 is stored as 5. Years 1978 to 2077 come back unchanged from decodeDate.
    entry[entryYear] = static_cast<std::uint8_t>(time.year % 100);
    entry[entryHour] = static_cast<std::uint8_t>(time.hour);
    entry[entryMinute] = static_cast<std::uint8_t>(time.minute);
    entry[entrySecond] = static_cast<std::uint8_t>(time.second);
}

Bytes makeEntry(std::uint8_t status, std::uint32_t firstMap, std::uint32_t size,
                const std::string& fields, const fileTime& time) {
    Bytes entry(entrySize, 0);
    entry[entryStatus] = status;
    putLe16(entry.data() + entryFirstMap, firstMap);
    putLe24(entry.data() + entrySize24, size);
    // Needs at least entryNameFields characters in fields, as nothing is padded here.
    std::copy_n(fields.begin(), entryNameFields, entry.begin() + entryName);
    encodeDate(entry.data(), time);
    return entry;
}

}  // namespace atr::sparta
