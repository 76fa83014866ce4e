// -json as a user meets it: on a disk of every engine the documents parse and say what the text
// listing and the disk information say, entry for entry; -json refuses switches that print text.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "fs/dosxe/dosxe_sample_disk.h"
#include "fs/names.h"
#include "nodos/nodos_disk_fixture.h"
#include "platform/console.h"
#include "support/atx_builder.h"
#include "support/cas_builder.h"
#include "support/dos4_builder.h"
#include "support/image_run.h"
#include "support/pattern_bytes.h"
#include "support/sparta_builder.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

using nlohmann::json;

// Asks for a string explicitly, so a null or a number in the field throws and fails the test
// instead of slipping into the rebuilt text.
std::string text(const json& value) {
    return value.get<std::string>();
}

// A null date gives an empty string, which the %-16s of the listing line pads to 16 blanks.
// Otherwise the first 10 characters are the day and the 5 from offset 11 the time: 2001-12-31 and
// 23:59 make "2001-12-31 23:59". The separator at offset 10 and the seconds are dropped.
std::string dateColumn(const json& date) {
    if (date.is_null()) return "";
    return text(date).substr(0, 10) + " " + text(date).substr(11, 5);
}

// The result is compared byte for byte with the program's text, so the column widths, the two
// blanks before each note and the order autorun, deleted, damaged all have to match the listing
// exactly.
std::string entryLine(const json& entry) {
    const bool directory = entry["type"] == "directory";
    std::string notes;
    if (!entry["autorun"].is_null()) notes += "  [autorun " + entry["autorun"].dump() + "]";
    if (entry["deleted"]) notes += "  [deleted]";
    if (entry["damaged"]) notes += "  [damaged]";
    // A directory shows <DIR> in place of its size and a backslash behind its path. The strings
    // whose c_str() is passed here are temporaries, and they live until the whole call has
    // returned.
    return formatText("%s %9s %5u  %-16s  %s%s%s\n", text(entry["attributes"]).c_str(),
                      directory ? "<DIR>" : entry["size"].dump().c_str(),
                      entry["sectors"].get<unsigned>(), dateColumn(entry["date"]).c_str(),
                      text(entry["path"]).c_str(), directory ? "\\" : "", notes.c_str());
}

// The text listing, rebuilt from the document alone.
std::string listingOf(const json& document) {
    // Fields are taken one by one from the document and no text output is consulted, so a value
    // that is wrong in the document shows up as a difference from the listing.
    std::string listing = "Image: " + text(document["image"]) +
                          "\nDOS  : " + text(document["dos"]) + ", " +
                          text(document["geometry"]["description"]);
    // Disks without a volume name have null here, and then the whole clause is left out. The name
    // is decoded first, because the document escapes characters that the text listing does not.
    if (!document["volume"].is_null()) listing += ", volume " + decodeEscapes(document["volume"]);
    listing += "\n\nAttr      Size   Sec  Date              Name\n";
    // Entries are appended in the document's order, so the comparison also fails when the two
    // forms sort them differently.
    for (const json& entry : document["entries"])
        listing += entryLine(entry);
    // The totals are read and not summed from the entries, which puts the document's own totals
    // under test against those of the text.
    const json& totals = document["totals"];
    return listing +
           formatText("\n%u file(s), %u dir(s), %u bytes; free %u sectors (%u bytes)\n",
                      totals["files"].get<unsigned>(), totals["directories"].get<unsigned>(),
                      totals["bytes"].get<unsigned>(), document["free"]["sectors"].get<unsigned>(),
                      document["free"]["bytes"].get<unsigned>());
}

// The text of -i, rebuilt from the document alone.
std::string informationOf(const json& document) {
    // dump() prints a number as plain digits, which is the form the text uses for sizes and counts
    // here.
    std::string information = "Image  : " + text(document["image"]) +
                              "\nFormat : " + text(document["geometry"]["description"]) + ", " +
                              document["fileBytes"].dump() +
                              " bytes\nDOS    : " + text(document["dos"]) +
                              (document["readOnly"] ? " (read-only)" : "") + "\n";
    if (!document["volume"].is_null()) {
        information += "Volume : " + decodeEscapes(document["volume"]) + "\n";
    }
    // Null means that the disk has no autorun line. With the extension "AR" the line reads
    // "Autorun: *.AR0 - *.AR9".
    if (!document["autorunExtension"].is_null()) {
        const std::string extension = document["autorunExtension"];
        information += "Autorun: *." + extension + "0 - *." + extension + "9\n";
    }
    return information + "Free   : " + document["free"]["sectors"].dump() + " sectors (" +
           document["free"]["bytes"].dump() + " bytes)\n";
}

// A DOS 2.5 disk with a locked file, a deleted one and one whose chain is broken.
Bytes dos2Disk() {
    Dos2Builder disk(Dos2Variant::Dos25);
    disk.addFile("README.TXT", patternBytes(700, 1));
    disk.addFile("LOCKED.COM", patternBytes(300, 2), {.flags = 0x62, .sectors = {}});
    disk.addFile("BROKEN.DAT", patternBytes(2000, 3));
    disk.addFile("GONE.BAK", patternBytes(100, 4));
    disk.deleteEntry("GONE.BAK");
    // The second sector links back to the first: a loop.
    const std::vector<std::uint32_t> chain = disk.sectorsOf("BROKEN.DAT");
    // A DOS 2 data sector keeps the high two bits of the next sector's number in the low bits of
    // byte 125 and the other eight in byte 126. The mask 0xFC preserves the upper six bits of byte
    // 125, which hold the file number. For a first sector of 300 ($12C), a 1 goes into byte 125
    // and $2C into byte 126. The shift binds tighter than the bitwise or, so no parentheses are
    // needed.
    const auto second = disk.sector(chain[1]);
    second[125] = static_cast<std::uint8_t>((second[125] & 0xFC) | chain[0] >> 8);
    second[126] = static_cast<std::uint8_t>(chain[0]);
    return disk.atrBytes();
}

// Two levels of directories give the listing directory lines as well as file paths with one and
// two backslashes, and NOTES covers a name without an extension.
Bytes myDosDisk() {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addDirectory("GAMES");
    disk.addDirectory("GAMES\\OLD");
    disk.addFile("GAMES\\OLD\\PAC.XEX", patternBytes(1500, 4));
    disk.addFile("GAMES\\RUN.AR1", patternBytes(200, 5));
    disk.addFile("NOTES", patternBytes(90, 6));
    return disk.atrBytes();
}

// The volume name holds an inverse-video character, which the document writes as %9B.
Bytes spartaDisk() {
    SpartaBuilder disk(256, 720);
    // A \x escape takes in every hex digit that follows it, so text beginning with 0-9 or A-F must
    // not be added directly behind 9B in this literal.
    disk.volumeName("GAMES\x9B");
    // Month, day, hour and minute are all single digits, so the date column matches only if both
    // forms pad them with zeros: 1994-03-07 09:05.
    disk.addDirectory("GAMES", fileTime{1994, 3, 7, 9, 5, 0});
    disk.addDirectory("GAMES\\OLD");
    disk.addFile("GAMES\\OLD\\PACMAN.XEX", patternBytes(9000, 7),
                 fileTime{2001, 12, 31, 23, 59, 0});
    disk.addFile("GAMES\\GONE.COM", patternBytes(700, 8), {}, 0x10);
    disk.addFile("SECRET", patternBytes(10, 9), {}, 0x0A);
    disk.addFile("KEEP", patternBytes(10, 9), {}, 0x09);
    return disk.atrBytes();
}

// An executable of one segment with its run address at the segment's start, put on a disk by the
// builder from the NoDOS fixture.
Bytes noDosDisk() {
    const Bytes xex = XexBuilder().segment(0x3000, patternBytes(3000, 1)).run(0x3000).bytes();
    return buildDisk(xex).image.toBytes();
}

// A DOS 2 disk recorded as an ATX: 40 tracks of 18 sectors.
Bytes atxDisk() {
    Dos2Builder disk(Dos2Variant::Dos2);
    disk.addFile("DATA.BIN", patternBytes(4000, 2));
    disk.addFile("TEXT.DOC", patternBytes(100, 3));
    AtxBuilder atx(0);
    for (std::uint8_t track = 0; track < 40; ++track) {
        std::vector<AtxSector> sectors;
        for (std::uint8_t n = 1; n <= 18; ++n) {
            // Tracks count from 0 and the sectors on them from 1, so track 0, sector 1 is disk
            // sector 1 and track 39, sector 18 is 39 * 18 + 18 = 720, the last one. The bytes are
            // copied into the track's own buffer.
            const auto bytes = disk.sector(track * 18u + n);
            sectors.push_back({n, 0, Bytes(bytes.begin(), bytes.end())});
        }
        atx.addTrack(track, sectors);
    }
    return atx.build();
}

// A standard file, then a Turbo 2000 block whose checksum fails.
Bytes tape() {
    // The false argument spoils the block's checksum. That block supplies the damaged entry which
    // the Cas case expects, while the standard file in front of it stays intact.
    return CasBuilder()
        .file(patternBytes(300, 1))
        .turboBlock(0xFF, patternBytes(50, 2), false)
        .build();
}

Bytes dos4Disk() {
    Dos4Builder disk(128, 720, 6, 66, 1);
    for (int i = 0; i < 3; ++i)
        disk.addFile("F" + std::to_string(i), "BIN", patternBytes(900 + i, i));
    return disk.image().toBytes();
}

Bytes dosXeDisk() {
    return DosXeSampleDisk(128).disk.image().toBytes();
}

// One engine's disk for the parameterized test. The image is held as a function, so it is built
// when its test runs and not while the tests are being registered.
struct EngineCase {
    const char* name;
    // The extension agrees with the container that the function builds: .atr, .atx or .cas.
    const char* file;
    std::function<Bytes()> bytes;
    // Whether the listing must contain at least one entry marked damaged. It guards against both
    // output forms missing the damage together, which comparing them with each other would not
    // reveal.
    bool hasDamagedEntry;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// EngineCase. Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const EngineCase& c, std::ostream* out) {
    *out << c.name;
}

class JsonEngines : public ImageRunTest, public ::testing::WithParamInterface<EngineCase> {
protected:
    // The command's document, with the run's text form beside it.
    std::pair<json, std::string> both(const std::string& file, const std::string& command) {
        // The same command runs twice on the same image, once plain and once with -json. Errors
        // and exit code must be equal in both, and the only newline of the document must be its
        // last character, since several documents in one output are told apart by lines. Output
        // that is not JSON makes the parser throw, which fails the test.
        const RunResult plain = run({file, command});
        const RunResult document = run({file, "-json", command});
        EXPECT_EQ(document.err, plain.err);
        EXPECT_EQ(document.exitCode, plain.exitCode);
        EXPECT_EQ(document.out.find('\n'), document.out.size() - 1) << document.out;
        return {json::parse(document.out), plain.out};
    }
};

TEST_P(JsonEngines, DocumentsSayWhatTheTextSays) {
    const EngineCase& engine = GetParam();
    writeBytes(dir / engine.file, engine.bytes());

    const auto [listing, listingText] = both(engine.file, "-L");
    EXPECT_EQ(listing["command"], "-L");
    // Every engine's disk yields two or more entries, so an empty document beside an empty listing
    // cannot pass.
    EXPECT_GE(listing["entries"].size(), 2u);
    EXPECT_EQ(listingOf(listing), listingText);
    bool damaged = false;
    for (const json& entry : listing["entries"])
        damaged = damaged || entry["damaged"];
    EXPECT_EQ(damaged, engine.hasDamagedEntry);

    // The information is checked in the same way as the listing, and both documents must also name
    // the same DOS.
    const auto [information, informationText] = both(engine.file, "-i");
    EXPECT_EQ(informationOf(information), informationText);
    EXPECT_EQ(information["dos"], listing["dos"]);
}

// The last argument turns the case name into the test name, as in
// Json/JsonEngines.DocumentsSayWhatTheTextSays/Dos25. Names must therefore be unique and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Json, JsonEngines,
    ::testing::Values(EngineCase{"Dos25", "dos25.atr", dos2Disk, true},
                      EngineCase{"MyDosDirectories", "mydos.atr", myDosDisk, false},
                      EngineCase{"SpartaDosDirectories", "sparta.atr", spartaDisk, false},
                      EngineCase{"NoDos", "nodos.atr", noDosDisk, false},
                      EngineCase{"Atx", "disk.atx", atxDisk, false},
                      EngineCase{"Cas", "tape.cas", tape, true},
                      EngineCase{"Dos4", "dos4.atr", dos4Disk, false},
                      EngineCase{"DosXe", "dosxe.atr", dosXeDisk, false}),
    [](const ::testing::TestParamInfo<EngineCase>& info) { return info.param.name; });

class JsonRun : public ImageRunTest {};

TEST_F(JsonRun, EachCommandPrintsOneDocumentAndAloneItLists) {
    save(Dos2Builder(Dos2Variant::Dos2));
    // -json stands behind both commands and still applies to each of them. Their documents come
    // out in the order of the commands, one per line.
    const RunResult twice = run({"a.atr", "-l", "-i", "-json"});
    EXPECT_EQ(twice.exitCode, 0) << twice.err;
    // Splitting at the first newline works because a document holds no line break of its own. The
    // second parse starts one character later and accepts the trailing newline as white space.
    const std::size_t lineEnd = twice.out.find('\n');
    EXPECT_EQ(json::parse(twice.out.substr(0, lineEnd))["command"], "-l");
    EXPECT_EQ(json::parse(twice.out.substr(lineEnd + 1))["command"], "-i");

    const RunResult alone = run({"a.atr", "-json"});
    EXPECT_EQ(json::parse(alone.out)["command"], "-l");
    EXPECT_EQ(alone.exitCode, 0);
}

TEST_F(JsonRun, ErrorsStayTextOnStandardError) {
    save(Dos2Builder(Dos2Variant::Dos2));
    writeBytes(dir / "NEW.BIN", Bytes(10, 1));
    const Bytes before = imageBytes();
    struct Case {
        std::vector<std::string> arguments;
        std::string out;  // "json": a document
        std::string err;
    };
    // The first three cases refuse the run before anything is printed, even though -l comes before
    // -a in the first. The last one differs: the unknown switch is reported and the listing
    // document is still written, yet the exit code is 1.
    const Case cases[] = {
        {{"a.atr", "-json", "-l", "-a", "NEW.BIN"},
         "",
         "Error: -json goes only with -l, -L, -i, -check, not with -a\n"},
        {{"a.atr", "-json=yes", "-l"}, "", "Error: -json takes no value and no file names\n"},
        {{"a.atr", "-json", "NEW.BIN"}, "", "Error: -json takes no value and no file names\n"},
        {{"missing", "-json", "-i"}, "", "Error: file not found: missing.atr\n"},
        // Unknown names are reported by the run as always.
        {{"a.atr", "-json", "-q", "-L"}, "json", "Error: unknown switch -q\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = run(c.arguments);
        // The trace reads the second and third argument, so every case needs at least three.
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.exitCode, 1);
        if (c.out == "json") {
            EXPECT_EQ(json::parse(result.out)["command"], "-L");
        } else {
            EXPECT_EQ(result.out, c.out);
        }
    }
    // One comparison after the loop covers all cases, above all the refused -a, which must not
    // have added NEW.BIN.
    EXPECT_EQ(imageBytes(), before);
}

}  // namespace
}  // namespace atr::test
