// Host names and files as users meet them: the line ends of redirected output on every host;
// on Windows drive letters, "\" separators, names without letter case, non-ASCII and long
// names through the ANSI code page, and an image that another program holds open.
#include <gtest/gtest.h>

#include "support/held_file.h"
#include "support/host_fixtures.h"
#include "support/host_text.h"
#include "support/image_run.h"

namespace atr::test {
namespace {

class HostNamesRun : public ImageRunTest {
protected:
    void hostFile(const std::filesystem::path& relative, Bytes bytes = {}) {
        std::filesystem::create_directories((dir.path() / relative).parent_path());
        writeBytes(dir.path() / relative, bytes);
    }
    // A path as a test argument: UTF-8, which the test runner hands on as the host's own text.
    static std::string argument(const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }
};

TEST_F(HostNamesRun, RedirectedOutputEndsLinesWithLineFeedsOnly) {
    save(Dos2Builder(Dos2Variant::MyDos));
    hostFile("x.com", Bytes{1});
    const RunResult result = run({"a.atr", "-a", "x.com", "none", "-l"});
    EXPECT_NE(result.out.find("add x.com -> X.COM (1 bytes)\n"), std::string::npos);
    EXPECT_EQ(result.out.find('\r'), std::string::npos);
    EXPECT_EQ(result.err, "Error: file not found: none\n");
}

// The rules that only Windows has.
class WindowsHostRun : public HostNamesRun {
protected:
    void SetUp() override {
#ifndef _WIN32
        GTEST_SKIP() << "POSIX host names keep their letter case, and \"\\\" is part of a name";
#endif
    }
};

TEST_F(WindowsHostRun, DriveLettersBackslashesAndWildcardsWithoutLetterCase) {
    hostFile("src/a.com", Bytes{1});
    hostFile("src/Long.Name.Com", Bytes{2});
    hostFile("src/README", Bytes{3});
    hostFile("src/sub.com/inside", Bytes{4});
    const std::string image = argument(dir.path() / "games" / "disk");
    const std::string source = argument(dir.path() / "src");
    std::filesystem::create_directory(dir / "games");
    ASSERT_EQ(image.substr(1, 2), ":\\");  // a full Windows path: C:\...\games\disk

    const RunResult added = run({image, "-a", source + "\\*.COM", source + "\\?.com"});
    EXPECT_EQ(added.out, "Created " + image + ".atr from template mydos455\n" + "add " + source +
                             "\\Long.Name.Com -> LONGNAME.COM (1 bytes)\n" + "add " + source +
                             "\\a.com -> A.COM (1 bytes)\n" + "add " + source +
                             "\\a.com -> A.COM (1 bytes)\n");
    EXPECT_EQ(added.exitCode, 0);

    const RunResult all = run({"GAMES\\DISK.ATR", "-o=OUT\\", "-e", "*.*", "-a", "SRC\\*.*"});
    EXPECT_EQ(all.out,
              "extract LONGNAME.COM -> OUT\\LONGNAME.COM (1 bytes)\n"
              "extract A.COM -> OUT\\A.COM (1 bytes)\n"
              "add SRC\\Long.Name.Com -> LONGNAME.COM (1 bytes)\n"
              "add SRC\\README -> README (1 bytes)\n"
              "add SRC\\a.com -> A.COM (1 bytes)\n");
    EXPECT_EQ(readBytes(dir / "out" / "longname.com"), Bytes{2});
}

TEST_F(WindowsHostRun, NonAsciiAndLongNamesGoThroughTheAnsiCodePage) {
    save(Dos2Builder(Dos2Variant::MyDos));
    hostFile(u8"Grüße.txt", Bytes{5});
    const std::string output = argument(u8"Ausgabe\\Überlänge Verzeichnis mit einem langen Namen");
    const RunResult result = run({"a.atr", "-a", "GR*.TXT", "-o=" + output, "-e", "*.*"});
    // The system's ANSI code page (1252 under Wine) gives the narrow text: "ü" is $FC, "ß" $DF.
    EXPECT_EQ(result.out,
              "add Gr\xFC\xDF"
              "e.txt -> GR\xFC\xDF"
              "E.TXT (1 bytes)\n"
              "extract GR%FC%DFE.TXT -> Ausgabe\\\xDC"
              "berl\xE4"
              "nge Verzeichnis mit einem langen Namen\\GR%FC%DFE.TXT (1 bytes)\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(readBytes(dir.path() / std::filesystem::path(
                                         u8"Ausgabe/Überlänge Verzeichnis mit einem langen Namen/"
                                         u8"GR%FC%DFE.TXT")),
              Bytes{5});
}

TEST_F(WindowsHostRun, AnImageThatAnotherProgramHoldsOpenStaysWhole) {
    save(Dos2Builder(Dos2Variant::MyDos));
    hostFile("x.com", Bytes{1});
    const Bytes before = imageBytes();
    {
        const HeldFile held(dir / "a.atr");
        const RunResult result = run({"a.atr", "-a", "x.com"});
        EXPECT_EQ(result.out, "add x.com -> X.COM (1 bytes)\n");
        EXPECT_EQ(result.err, "Error: cannot replace image file\nChanges were not saved.\n");
        EXPECT_EQ(result.exitCode, 1);
    }
    EXPECT_EQ(imageBytes(), before);
    EXPECT_EQ(snapshotOf(dir.path()).size(), 2u);  // a.atr and x.com: no new version is left
    EXPECT_EQ(run({"a.atr", "-a", "x.com"}).exitCode, 0);
}

TEST_F(WindowsHostRun, ADiskFileNamedLikeADeviceIsWrittenToAFile) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addFile("NUL", Bytes{1});
    disk.addFile("GAME.COM", Bytes{3});
    save(disk);
    const RunResult result = run({"a.atr", "-o=out", "-e", "*.*"});
    EXPECT_EQ(result.out,
              "extract %4EUL -> out\\%4EUL (1 bytes)\n"
              "extract GAME.COM -> out\\GAME.COM (1 bytes)\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(readBytes(dir / "out" / "%4EUL"), Bytes{1});
}

}  // namespace
}  // namespace atr::test
