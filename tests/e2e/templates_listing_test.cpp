// -c=? lists the catalogue, marking the default template of the settings file.
#include <gtest/gtest.h>

#include "support/run_vorka.h"
#include "support/temp_dir.h"

namespace atr::test {
namespace {

// Returns the whole line that begins with `start`, without its newline, or an empty string if
// there is none. The newline put before `start` ties the match to a line start, so the first line
// of the text is never found. In "a\n  bc\nd" the start "  b" is found at 1, the next newline is
// at 6, and substr(2, 4) gives "  bc".
std::string lineOf(const std::string& text, const std::string& start) {
    const std::size_t at = text.find("\n" + start);
    if (at == std::string::npos) return "";
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(TemplatesListing, ListsEveryRowAndMarksTheDefault) {
    TempDir dir;
    // -c=? takes precedence over the other options: -l does not complain about the missing image
    // and -a does not create it.
    const RunResult result = runVorka({"missing.atr", "-w=.", "-l", "-c=?", "-a", "X"}, dir.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("Templates for -c=template:\n", 0), 0u);
    // This counts every line, the heading included, so a row added to the catalogue changes the
    // number.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 70);
    // The space after the name keeps longer names with the same beginning from matching.
    EXPECT_EQ(lineOf(result.out, "  dos25 "), "  dos25        Atari DOS 2.5, SD 720 sectors");
    EXPECT_EQ(lineOf(result.out, "  mydos455 "),
              "  mydos455     MyDOS 4.55, SD 720 sectors  (default)");
    // Names are padded to 12 characters plus a space. This one has 18, so it pushes its
    // description to the right instead of being cut.
    EXPECT_EQ(lineOf(result.out, "  freedos2rw8_720khs"),
              "  freedos2rw8_720khs FreeDOS 2 RW8 HS (RW8 with high-speed SIO), DD 2880 x 256 "
              "(720K)");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.atr"));
}

TEST(TemplatesListing, DefaultIsMarkedOnlyOnAnExactName) {
    TempDir dir;
    // Each call overwrites the settings file and returns the listing made with it.
    const auto listWith = [&](const std::string& value) {
        const std::string text = "[VORKA]\nNewTemplate=" + value + "\n";
        writeBytes(dir / "vorka.ini", Bytes(text.begin(), text.end()));
        return runVorka({"-w=" + dir.path().string(), "-c=?"}, dir.path()).out;
    };
    const auto countDefaults = [](const std::string& out) {
        std::size_t count = 0;
        for (std::size_t at = out.find("(default)"); at != std::string::npos;
             at = out.find("(default)", at + 1)) {
            ++count;
        }
        return count;
    };
    const std::string out = listWith("dos25");
    EXPECT_EQ(countDefaults(out), 1u);
    EXPECT_NE(lineOf(out, "  dos25 ").find("  (default)"), std::string::npos);
    EXPECT_EQ(countDefaults(listWith("DOS25")), 0u);  // accepted, but not byte for byte
}

}  // namespace
}  // namespace atr::test
