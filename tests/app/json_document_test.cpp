// The -json documents on an in-memory engine: the members of a disk and an entry, findings, and
// valid UTF-8 whatever bytes the names hold.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "app/json_document.h"
#include "support/fake_command_line.h"
#include "support/host_text.h"

namespace atr::test {
namespace {

using nlohmann::json;

// The JSON switch is on before a test body starts, so a test changes the disk or the command line
// and then runs a handler. Documents are compared after parsing: the order of members in an object
// is not checked, the order of entries is.
class JsonDocument : public FakeImageTest {
protected:
    JsonDocument() { commandLine.jsonOutput = true; }

    // Returns the parsed document. The first newline has to be the last character, which rules out
    // a second line. The two checks let the test go on; the parse throws when the text is not
    // JSON.
    json printed(const std::function<void()>& handler) {
        const HandlerOutput output = capture(handler);
        EXPECT_EQ(output.err, "");
        EXPECT_EQ(output.out.find('\n'), output.out.size() - 1) << "one line: " << output.out;
        return json::parse(output.out);
    }
};

TEST_F(JsonDocument, ListingHoldsTheDiskAndEveryEntry) {
    fake->autorunExtension = "AR";
    fake->addDirectory("GAMES", fileTime{1994, 3, 7, 9, 5, 33});
    // The extension AR set above turns the last character of this name into autorun slot 3.
    fake->addFile("GAMES\\GAME.AR3", Bytes(300), fileTime{2001, 12, 31, 23, 59, 1})
        .node("GAMES\\GAME.AR3")
        .locked = true;
    fake->addFile("OLD.BAK", Bytes(10)).node("OLD.BAK").deleted = true;

    const json document = printed([&] { listImage(commandLine, true, "-L"); });
    EXPECT_EQ(document["command"], "-L");
    EXPECT_EQ(document["image"], "test.atr");
    EXPECT_EQ(document["format"], "ATR");
    const json geometry = {{"description", "720 sectors x 128 bytes (SD)"},
                           {"sectors", 720},
                           {"sectorSize", 128},
                           {"density", "SD"}};
    EXPECT_EQ(document["geometry"], geometry);
    EXPECT_EQ(document["dos"], "Fake DOS");
    EXPECT_EQ(document["readOnly"], false);
    EXPECT_EQ(document["volume"], nullptr);
    EXPECT_EQ(document["autorunExtension"], "AR");
    // The fake starts with 800 free sectors of 125 bytes, whatever the geometry says. GAME.AR3
    // takes 3 for its 300 bytes, which leaves 797, and 797 x 125 = 99625. The deleted OLD.BAK
    // takes nothing off.
    EXPECT_EQ(document["free"], json({{"sectors", 797}, {"bytes", 99625}}));
    ASSERT_EQ(document["entries"].size(), 3u);
    const json game = {{"path", "GAMES\\GAME.AR3"},
                       {"name", "GAME.AR3"},
                       {"type", "file"},
                       {"size", 300},
                       {"sectors", 3},
                       {"firstSector", 0},
                       {"date", "2001-12-31T23:59:01"},
                       {"attributes", "-L--"},
                       {"locked", true},
                       {"hidden", false},
                       {"archived", false},
                       {"deleted", false},
                       {"damaged", false},
                       {"autorun", 3}};
    EXPECT_EQ(document["entries"][1], game);
    EXPECT_EQ(document["entries"][0]["type"], "directory");
    EXPECT_EQ(document["entries"][2]["deleted"], true);
    EXPECT_EQ(document["entries"][2]["date"], nullptr);
    // Three entries but one counted file: OLD.BAK is listed, yet adds neither to the files nor to
    // the bytes.
    EXPECT_EQ(document["totals"], json({{"files", 1}, {"directories", 1}, {"bytes", 300}}));
}

TEST_F(JsonDocument, InformationAddsTheFileSizeAndTapesTheirCounts) {
    fake->readOnly = true;
    const json disk = printed([&] { showDiskInformation(commandLine); });
    EXPECT_EQ(disk["command"], "-i");
    EXPECT_EQ(disk["readOnly"], true);
    // 720 x 128 = 92160 bytes of sectors plus the 16-byte ATR header.
    EXPECT_EQ(disk["fileBytes"], 92176);
    EXPECT_FALSE(disk.contains("entries"));

    // The same command line becomes a tape here. The size now comes from tapeLength and the file
    // count from the length of tapeFiles, so two empty elements are enough.
    commandLine.image.sourceKind = ImageKind::Cas;
    commandLine.image.tapeLength = 1234;
    commandLine.image.tapeFiles.resize(2);
    const json tape = printed([&] { showDiskInformation(commandLine); });
    EXPECT_EQ(tape["format"], "CAS");
    EXPECT_EQ(tape["fileBytes"], 1234);
    const json geometry = {
        {"description", "cassette tape, 2 file(s)"}, {"tapeFiles", 2}, {"turboBlocks", 0}};
    EXPECT_EQ(tape["geometry"], geometry);
}

// ATASCII in a volume name is escaped as file names are; a host name that is not UTF-8 keeps
// the document valid UTF-8, with U+FFFD for each stray byte.
TEST_F(JsonDocument, NamesStayValidUtf8) {
    // The percent sign is escaped as well, so a literal % cannot be mistaken for the start of an
    // escape. Space and ~ stay; 0x7F, one past ~, does not.
    EXPECT_EQ(inImageText(std::string("AB%\x9B\x01 Z~\x7F", 9)), "AB%25%9B%01 Z~%7F");
    fake->volume = "DISK\x9B";
    // 0xE9 would open a three-byte UTF-8 sequence, but a hyphen follows, so it counts as one stray
    // byte. The pair C3 A9 is valid and passes unchanged.
    commandLine.imagePath = "caf\xE9-\xC3\xA9.atr";
    const HandlerOutput output = capture([&] { listImage(commandLine, false); });
    const json document = json::parse(output.out);  // throws on invalid UTF-8
    EXPECT_EQ(document["volume"], "DISK%9B");
    // A Windows host name is the ANSI code page's text (1252 under Wine): always valid there.
    EXPECT_EQ(document["image"],
              windowsHost ? "caf\xC3\xA9-\xC3\x83\xC2\xA9.atr" : "caf\xEF\xBF\xBD-\xC3\xA9.atr");
}

TEST(JsonFindings, EachFindingKeepsKindPlaceAndMessage) {
    const Json findings = findingsJson({{"cross-linked", "A.COM", "A.COM and B.COM share 361"},
                                        {"lost-sector", "sector 400", "sector 400 is lost"}});
    const Json expected = {
        {{"kind", "cross-linked"}, {"place", "A.COM"}, {"message", "A.COM and B.COM share 361"}},
        {{"kind", "lost-sector"}, {"place", "sector 400"}, {"message", "sector 400 is lost"}}};
    EXPECT_EQ(findings, expected);
    // No findings must give an empty array; a default-constructed value would be null and compare
    // unequal.
    EXPECT_EQ(findingsJson({}), Json::array());
}

}  // namespace
}  // namespace atr::test
