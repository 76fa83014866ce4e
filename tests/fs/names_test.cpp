/*
 * Checks how names travel between Atari directory fields, host files and what a user types, and
 * how a typed pattern picks entries from a disk. Most tests are pairs of input and expected text
 * and need no disk. The last two use ListedFs, a read-only engine that serves a fixed listing:
 * entry() makes its rows, findEntries() selects from them, and paths() reduces the result to
 * strings that can be compared. The tests share no state.
 */
#include "fs/names.h"

#include <gtest/gtest.h>

#include "fs/file_system.h"
#include "image/disk_image.h"
#include "support/error_of.h"

namespace atr {
namespace {

// No lengths are passed on, so the literals must be padded with spaces to 8 and 3 bytes.
std::string display(const char* name8, const char* ext3) {
    return displayName(reinterpret_cast<const std::uint8_t*>(name8),
                       reinterpret_cast<const std::uint8_t*>(ext3));
}

TEST(Names, DisplayNameEscapesWhatHostsForbid) {
    EXPECT_EQ(display("AUTORUN ", "SYS"), "AUTORUN.SYS");
    // NUL is a device name on Windows; escaping its first letter (N is $4E) is enough to make it
    // an ordinary file name.
    EXPECT_EQ(display("NUL     ", "   "), "%4EUL");
    // Leading spaces of the extension are kept as escapes, since dropping them would change the
    // name on the way back.
    EXPECT_EQ(display("A*B     ", "  X"), "A%2AB.%20%20X");
    EXPECT_EQ(display("CON     ", "TXT"), "%43ON.TXT");
    // Device names are recognized in either case, and the escape keeps the case: $63 is a small c.
    EXPECT_EQ(display("com1    ", "   "), "%63om1");
    EXPECT_EQ(display("COM0    ", "   "), "COM0");
    EXPECT_EQ(display("A B     ", "   "), "A%20B");
    EXPECT_EQ(display("..      ", "   "), "..");
    // The percent sign is escaped as well, or decoding could take it for the start of an escape.
    EXPECT_EQ(display("50%\xC4    ", "   "), "50%25%C4");
}

TEST(Names, HostSafeTextDropsOnlyTrailingSpaces) {
    const std::uint8_t bytes[] = {' ', 'a', '/', 0x7F, ' ', ' '};
    EXPECT_EQ(hostSafeText(bytes, sizeof bytes), "%20a%2F%7F");
}

TEST(Names, DecodeEscapesReversesTheByteRule) {
    EXPECT_EQ(decodeEscapes("A%2AB.%20%20X"), "A*B.  X");
    EXPECT_EQ(decodeEscapes("%4eul"), "Nul");
    // A percent sign without two hex digits after it stays as it is: G is no hex digit, and %4 is
    // one digit short.
    EXPECT_EQ(decodeEscapes("100%"), "100%");
    EXPECT_EQ(decodeEscapes("%G1%4"), "%G1%4");
}

TEST(Names, ToAtariNameFiltersAndShortens) {
    // Both slashes end a directory on any host. The last dot starts the extension, and the earlier
    // dot and the space are dropped: "my game.2" becomes MYGAME2.
    EXPECT_EQ(toAtariName("C:\\games\\my game.2.xex", false), "MYGAME2.XEX");
    EXPECT_EQ(toAtariName("/home/u/my game.2.xex", false), "MYGAME2.XEX");
    // Nothing stands before the dot, so the name part falls back to NONAME and "profile" is cut to
    // three letters.
    EXPECT_EQ(toAtariName(".profile", false), "NONAME.PRO");
    // Escapes are decoded first; otherwise the percent sign would be filtered out and the 41 would
    // stay in the name.
    EXPECT_EQ(toAtariName("%41bc", false), "ABC");
    // With the flag set the name is neither shortened nor put in capitals.
    EXPECT_EQ(toAtariName("readme.txt", true), "readme.txt");
    EXPECT_EQ(toAtariName("verylongname.text", false), "VERYLONG.TEX");
    EXPECT_EQ(toAtariName("a-b@c_d", false), "A-B@C_D");
    EXPECT_EQ(toAtariName("noext.", false), "NOEXT");
    // Bytes above $7F pass through untouched while the ASCII letter becomes a capital.
    EXPECT_EQ(toAtariName("\xC3\xA4.x", false), "\xC3\xA4.X");
}

TEST(Names, SplitAtariNamePadsBothFields) {
    // Only the last dot splits, so the first one stays in the name field and counts toward its 8
    // bytes.
    EXPECT_EQ(splitAtariName("A.B.C"), std::make_pair(std::string("A.B     "), std::string("C  ")));
    EXPECT_EQ(splitAtariName("README"),
              std::make_pair(std::string("README  "), std::string("   ")));
    EXPECT_EQ(splitAtariName("A%20B.X"),
              std::make_pair(std::string("A B     "), std::string("X  ")));
}

TEST(Names, AutorunSlots) {
    // The slot is the digit right after the prefix in the extension; anything else there, or
    // nothing, gives -1.
    EXPECT_EQ(autorunSlotOf("GAME.AR3", "AR"), 3);
    EXPECT_EQ(autorunSlotOf("GAME.AR", "AR"), -1);
    EXPECT_EQ(autorunSlotOf("GAME.AR3", ""), -1);
    EXPECT_EQ(autorunSlotOf("game.ar7", "AR"), 7);
    EXPECT_EQ(autorunSlotOf("GAME.WR0", "AR"), -1);
    EXPECT_EQ(autorunSlotOf("GAME.ARX", "AR"), -1);
    // The prefix counts only in the extension, and this name has none.
    EXPECT_EQ(autorunSlotOf("AR1", "AR"), -1);
}

TEST(Names, NormalizeImagePath) {
    EXPECT_EQ(normalizeImagePath("DIR>SUB>FILE"), "DIR\\SUB\\FILE");
    EXPECT_EQ(normalizeImagePath("DIR/SUB/FILE"), "DIR\\SUB\\FILE");
    // Separators are trimmed at both ends, so a path made of nothing else becomes empty.
    EXPECT_EQ(normalizeImagePath("\\DIR\\SUB\\FILE\\"), "DIR\\SUB\\FILE");
    EXPECT_EQ(normalizeImagePath("/GAMES/"), "GAMES");
    EXPECT_EQ(normalizeImagePath(">GAMES"), "GAMES");
    EXPECT_EQ(normalizeImagePath("\\\\"), "");
}

TEST(Names, WildcardMatch) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // "*.*" and "GAME.*" also match names without an extension, though "GAME.*" does not match
    // GAMES. "*X" on XAX needs a second try: the star must give up the first X and stretch to the
    // last.
    const Case cases[] = {
        {"*.*", "DOS", true},         {"D?S.SYS", "dos.sys", true},
        {"*S", "DOS.SYS", true},      {"*.COM", "DOS.SYS", false},
        {"GAME.*", "GAME", true},     {"*", "", true},
        {"A*B*C", "AXXBYYBC", true},  {"?", "", false},
        {"*X", "XAX", true},          {"GAME.*", "GAMES", false},
        {"DOS.SYS", "DOS.SY", false}, {"**", "A.B", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
}

// A file system whose listing is given, to test the selection of entries.
class ListedFs : public ReadOnlyFs {
public:
    ListedFs(DiskImage& image, std::vector<DirEntry> entries)
        : ReadOnlyFs(image), entries_(std::move(entries)) {}
    std::string dosName() const override { return "Listed DOS"; }
    bool hasSubdirectories() const override { return true; }
    bool hasTimestamps() const override { return false; }
    std::vector<DirEntry> listDirectory(bool includeDeleted) const override {
        std::vector<DirEntry> shown;
        for (const DirEntry& entry : entries_) {
            // Deleted entries appear only on request, so a search for them depends on findEntries
            // asking for them.
            if (includeDeleted || !entry.isDeleted) shown.push_back(entry);
        }
        return shown;
    }
    // Selection looks at names only, so the contents and sizes here are mere fillers.
    Bytes readFile(const DirEntry&) const override { return {}; }
    std::uint32_t freeSectors() const override { return 0; }
    std::uint32_t bytesPerDataSector() const override { return 125; }

private:
    std::vector<DirEntry> entries_;
};

DirEntry entry(const std::string& path, bool deleted = false) {
    DirEntry e;
    e.path = path;
    // Takes the part after the last backslash: in "SUB\\B.XEX" it is at 3, so the name starts at
    // 4. Without one the whole path is the name.
    e.fileName = path.substr(path.rfind('\\') == std::string::npos ? 0 : path.rfind('\\') + 1);
    e.isDeleted = deleted;
    return e;
}

std::vector<std::string> paths(const std::vector<DirEntry>& entries) {
    std::vector<std::string> result;
    for (const DirEntry& e : entries)
        result.push_back(e.path);
    return result;
}

TEST(Names, FindEntriesSelectsInOneDirectory) {
    DiskImage image = makeBlankImage(128, 720);
    ListedFs fs(image, {entry("A.XEX"), entry("SUB"), entry("SUB\\B.XEX"), entry("SUB\\C.COM"),
                        entry("SUB\\DEEP"), entry("SUB\\DEEP\\D.XEX"), entry("SUB\\OLD.XEX", true),
                        entry("A%20B")});
    using V = std::vector<std::string>;
    // D.XEX is left out because it lies one level deeper, OLD.XEX because it is deleted.
    EXPECT_EQ(paths(findEntries(fs, "SUB>*.XEX", "", false)), V{"SUB\\B.XEX"});
    EXPECT_EQ(paths(findEntries(fs, "*.xex", "sub", false)), V{"SUB\\B.XEX"});
    // An empty pattern selects the entry of the given directory itself, not what is in it.
    EXPECT_EQ(paths(findEntries(fs, "", "SUB\\DEEP", false)), V{"SUB\\DEEP"});
    // The last argument selects deleted entries instead of live ones, so B.XEX is not returned
    // although it matches.
    EXPECT_EQ(paths(findEntries(fs, "/sub/*.xex", "", true)), V{"SUB\\OLD.XEX"});
    // A name typed with a plain space finds the entry listed with its escape.
    EXPECT_EQ(paths(findEntries(fs, "A B", "", false)), V{"A%20B"});
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(paths(findEntries(fs, "*.*", "", false)), (V{"A.XEX", "SUB", "A%20B"}));
    EXPECT_TRUE(findEntries(fs, "NONE", "", false).empty());
}

TEST(Names, ReadOnlyEnginesNameThemselvesWhenRefusing) {
    DiskImage image = makeBlankImage(128, 720);
    ListedFs fs(image, {});
    // The entry is blank, so the refusal must come before it is looked at; the message takes its
    // first words from dosName().
    EXPECT_EQ(test::errorOf([&] { fs.deleteFile(DirEntry{}); }), "Listed DOS disks are read-only");
    EXPECT_THROW(fs.makeDirectory("", "X", fileTime{}), AtrError);
    EXPECT_TRUE(fs.isReadOnly());
    EXPECT_EQ(fs.volumeName(), "");
}

}  // namespace
}  // namespace atr
