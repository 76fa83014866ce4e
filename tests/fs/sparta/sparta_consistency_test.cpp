// The SpartaDOS consistency check of what entries say: file sizes against the data sectors
// their maps name (only reported: the maps do not prove one), dates, directory lengths and
// directory entries that lead back up the tree.
#include <gtest/gtest.h>

#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_layout.h"
#include "support/loop_cases.h"
#include "support/pattern_bytes.h"
#include "support/sparta_builder.h"
#include "support/sparta_check.h"

namespace atr::test {
namespace {

TEST(SpartaConsistency, SizesAgainstTheMaps) {
    struct SizeCase {
        std::uint32_t size;
        bool fits;
    };
    // 900 bytes in 128-byte sectors: 8 data sectors hold 897 to 1024 bytes.
    for (const SizeCase c : {SizeCase{900, true}, SizeCase{897, true}, SizeCase{1024, true},
                             SizeCase{896, false}, SizeCase{1025, false}}) {
        SCOPED_TRACE(c.size);
        SpartaBuilder disk(128, 720);
        disk.addFile("A.COM", patternBytes(900, 1));
        disk.patchEntry(
            "A.COM", sparta::entrySize24,
            {static_cast<std::uint8_t>(c.size), static_cast<std::uint8_t>(c.size >> 8), 0});
        SpartaFs fs(disk.image());
        const std::vector<Finding> found = fs.checkConsistency();
        if (c.fits) {
            EXPECT_EQ(found.size(), 0u);
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, "size");
        EXPECT_EQ(found[0].message,
                  "A.COM is " + std::to_string(c.size) + " bytes, its maps hold 8 data sectors");
        EXPECT_EQ(fs.repair(), std::vector<std::string>{});
    }
}

std::vector<Finding> problemsAndNotes(SpartaBuilder& disk) {
    return SpartaFs(disk.image()).checkConsistency();
}

// All zero is the date of a system without a clock; anything that cannot be a date is
// reported, for entries and directory headers alike, and never repaired.
TEST(SpartaConsistency, ImpossibleDates) {
    struct DateCase {
        Bytes date;  // day, month, year, hour, minute, second
        std::string wrong;
    };
    const DateCase cases[] = {
        {{0, 0, 0, 0, 0, 0}, ""},
        {{29, 2, 96, 23, 59, 59}, ""},
        {{29, 2, 0, 12, 0, 0}, ""},  // 2000 is a leap year
        {{29, 2, 97, 12, 0, 0}, "day 29 of month 2"},
        {{31, 4, 94, 12, 0, 0}, "day 31 of month 4"},
        {{0, 5, 94, 12, 0, 0}, "day 0 of month 5"},
        {{1, 13, 94, 12, 0, 0}, "month 13"},
        {{0, 0, 94, 12, 0, 0}, "month 0, day 0"},
        {{1, 1, 94, 24, 60, 60}, "hour 24, minute 60, second 60"},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.wrong);
        SpartaBuilder disk(128, 720);
        disk.addDirectory("SUB", {1994, 3, 7, 9, 5, 0});
        disk.addFile("SUB\\A.COM", patternBytes(300, 1), {1994, 3, 7, 9, 5, 0});
        disk.patchEntry("SUB\\A.COM", sparta::entryDay, c.date);
        std::copy(c.date.begin(), c.date.end(),
                  disk.sector(disk.dataSectors("SUB")[0]).begin() + sparta::entryDay);
        std::copy(c.date.begin(), c.date.end(),
                  disk.sector(disk.dataSectors("")[0]).begin() + sparta::entryDay);
        const std::vector<Finding> found = problemsAndNotes(disk);
        if (c.wrong.empty()) {
            EXPECT_TRUE(found.empty()) << found[0].message;
            continue;
        }
        ASSERT_EQ(found.size(), 3u);
        const std::pair<std::string, std::string> expected[] = {
            {"SUB\\A.COM", "SUB\\A.COM"},
            {"the root directory", "the header of the root directory"},
            {"SUB", "the header of directory SUB"},
        };
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(found[i].kind, "date");
            EXPECT_EQ(found[i].place, expected[i].first);
            EXPECT_EQ(found[i].message, expected[i].second + " has an impossible date: " + c.wrong);
            EXPECT_FALSE(found[i].note);
        }
        EXPECT_EQ(SpartaFs(disk.image()).repair(), std::vector<std::string>{});
    }
}

// An entry that leads back to its own directory, an ancestor or the root is one loop, not the
// cross-links it makes with the directory it names; the listing stays bounded.
TEST(SpartaConsistency, DirectoryLoopsAreNamedOnce) {
    for (const LoopCase& c : loopCases) {
        SCOPED_TRACE(c.message);
        SpartaBuilder disk(128, 720);
        disk.addDirectory("A");
        disk.addDirectory("A\\B");
        disk.addFile("A\\B\\F.COM", patternBytes(300, 1));
        disk.addDirectory(c.entry);
        for (const std::uint32_t n : disk.mapSectors(c.entry))
            disk.setFree(n, true);
        for (const std::uint32_t n : disk.dataSectors(c.entry))
            disk.setFree(n, true);
        const std::uint32_t target = disk.mapSectors(c.target)[0];
        disk.patchEntry(
            c.entry, sparta::entryFirstMap,
            {static_cast<std::uint8_t>(target), static_cast<std::uint8_t>(target >> 8)});

        SpartaFs fs(disk.image());
        const std::vector<Finding> found = fs.checkConsistency();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, "directory-loop");
        EXPECT_EQ(found[0].place, c.entry);
        EXPECT_EQ(found[0].message, c.message);
        EXPECT_EQ(fs.listDirectory(false).size(), 4u);
        EXPECT_EQ(fs.repair(), std::vector<std::string>{});
    }
}

// A header that claims more than the maps hold is reported, and -fix sets it to where the
// entries end inside what they hold.
TEST(SpartaConsistency, HeaderLongerThanTheMapsIsSetToTheEntriesEnd) {
    SpartaBuilder disk(128, 720);
    disk.addDirectory("SUB");
    disk.addFile("SUB\\A.COM", patternBytes(300, 1));
    putLe24(disk.sector(disk.dataSectors("SUB")[0]).data() + sparta::entrySize24, 4071);
    SpartaFs fs(disk.image());
    const std::vector<Finding> found = fs.checkConsistency();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, "size");
    EXPECT_EQ(found[0].place, "SUB");
    EXPECT_EQ(found[0].message,
              "directory SUB: its header says 4071 bytes, its maps hold 1 data sectors");
    EXPECT_EQ(fs.repair(),
              std::vector<std::string>{"the header of directory SUB set to 46 bytes (was 4071)"});
    EXPECT_TRUE(fs.checkConsistency().empty());
    EXPECT_EQ(checkSpartaDisk(disk.image()), std::vector<std::string>{});
}

// What a parent records for a subdirectory: 0, an empty directory's length or the header's are
// what DOSes write; another length is noted, one the maps cannot hold is a problem. Neither is
// repaired.
TEST(SpartaConsistency, LengthsParentsRecordForDirectories) {
    struct RecordedCase {
        std::uint32_t recorded;
        int findings;
        bool note;
    };
    for (const RecordedCase c :
         {RecordedCase{0, 0, false}, RecordedCase{23, 0, false}, RecordedCase{46, 0, false},
          RecordedCase{69, 1, true}, RecordedCase{5000, 1, false}}) {
        SCOPED_TRACE(c.recorded);
        SpartaBuilder disk(128, 720);
        disk.addDirectory("SUB");
        disk.addFile("SUB\\A.COM", patternBytes(300, 1));
        disk.patchEntry(
            "SUB", sparta::entrySize24,
            {static_cast<std::uint8_t>(c.recorded), static_cast<std::uint8_t>(c.recorded >> 8), 0});
        SpartaFs fs(disk.image());
        const std::vector<Finding> found = fs.checkConsistency();
        ASSERT_EQ(found.size(), static_cast<std::size_t>(c.findings));
        if (c.findings == 0) continue;
        EXPECT_EQ(found[0].kind, "size");
        EXPECT_EQ(found[0].message, "SUB is recorded as " + std::to_string(c.recorded) +
                                        " bytes, its header says 46");
        EXPECT_EQ(found[0].note, c.note);
        EXPECT_EQ(fs.repair(), std::vector<std::string>{});
    }
}

// SpartaDOS takes "_" and a digit first; a space inside a name is a problem, "@" a note.
TEST(SpartaConsistency, NamesTheDosCannotUse) {
    struct NameCase {
        const char* fields;
        std::vector<bool> notes;  // one per finding
    };
    const NameCase cases[] = {
        {"_1ST_ONE   ", {}},
        {"A@B     COM", {true}},
        {"A B     COM", {false}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.fields);
        SpartaBuilder disk(128, 720);
        disk.addFile("A.COM", patternBytes(300, 1));
        disk.patchEntry("A.COM", sparta::entryName, Bytes(c.fields, c.fields + 11));
        std::vector<bool> notes;
        for (const Finding& finding : problemsAndNotes(disk)) {
            EXPECT_EQ(finding.kind, "name");
            notes.push_back(finding.note);
        }
        EXPECT_EQ(notes, c.notes);
    }
}

}  // namespace
}  // namespace atr::test
