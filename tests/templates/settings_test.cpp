// The settings file: defaults, value rules, letter case of names, and what a save keeps.
#include "templates/settings.h"

#include <gtest/gtest.h>

#include "support/host_text.h"
#include "support/temp_dir.h"

namespace atr::test {
namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own temporary
// directory and no settings file in it.
class SettingsFile : public ::testing::Test {
protected:
    std::filesystem::path ini() const { return dir / "vorka.ini"; }
    void writeIni(const std::string& text) { writeBytes(ini(), Bytes(text.begin(), text.end())); }
    // Loading starts from a default-constructed Settings, so a value left at its default cannot be
    // a remnant of an earlier load in the same test.
    Settings load() {
        Settings settings;
        loadSettings(settings, ini());
        return settings;
    }
    TempDir dir;
};

TEST_F(SettingsFile, MissingFileGivesTheDefaultsAndIsNotCreated) {
    const Settings settings = load();
    EXPECT_FALSE(settings.showDeleted);
    EXPECT_FALSE(settings.keepCase);
    EXPECT_EQ(settings.newTemplate, "mydos455");
    EXPECT_TRUE(settings.noDosLoading);
    EXPECT_TRUE(settings.noDosFlash);
    EXPECT_FALSE(settings.noDosPack);
    EXPECT_FALSE(settings.noDosHs);
    // The path is remembered even though the file does not exist. A later saveSettings takes its
    // target from there.
    EXPECT_EQ(settings.iniPath, ini());
    EXPECT_FALSE(std::filesystem::exists(ini()));
}

TEST_F(SettingsFile, BooleansReadAsIntegers) {
    // The value is read as a leading integer and is true only when that is above zero: "3x" reads
    // as 3, " 1 " as 1, "yes" as 0, and -1 counts as false.
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"yes", false}, {"-1", false}, {"2", true},  {"0", false}, {"1", true},
                 {"", false},    {"007", true}, {"3x", true}, {" 1 ", true}};
    for (const auto& c : cases) {
        // The same text goes to two keys with opposite defaults. This tells a parsed false from a
        // fallback: an empty NoDosLoading reads as false although its default is true.
        writeIni(std::string("[VORKA]\nShowDeleted=") + c.text + "\nNoDosLoading=" + c.text + "\n");
        const Settings settings = load();
        EXPECT_EQ(settings.showDeleted, c.expected) << c.text;
        EXPECT_EQ(settings.noDosLoading, c.expected) << c.text;
    }
}

TEST_F(SettingsFile, TemplateNameMustBeInTheCatalogue) {
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {{"nosuch", "mydos455"},
                 {"SPARTA32G", "SPARTA32G"},  // accepted in any letter case, kept as written
                 {"dos25", "dos25"},
                 {"", "mydos455"}};
    for (const auto& c : cases) {
        writeIni(std::string("[VORKA]\nNewTemplate=") + c.value + "\n");
        EXPECT_EQ(load().newTemplate, c.expected) << c.value;
    }
}

TEST_F(SettingsFile, SectionAndKeyNamesIgnoreLetterCase) {
    // Each value here differs from its default, so a key missed because of its letter case would
    // show up as the default.
    writeIni("[vorka]\nshowdeleted=1\nKEEPCASE=1\nnewtemplate=dos25\nNODOSFLASH=0\n");
    const Settings settings = load();
    EXPECT_TRUE(settings.showDeleted);
    EXPECT_TRUE(settings.keepCase);
    EXPECT_EQ(settings.newTemplate, "dos25");
    EXPECT_FALSE(settings.noDosFlash);
}

TEST_F(SettingsFile, SaveWritesAllSevenKeysAndKeepsEverythingElse) {
    // The file holds one of the seven known keys, an unknown key in the same section, and a
    // foreign section with a comment. The save has to add the six missing keys without dropping
    // the rest.
    writeIni("; the plugin's notes\n[Plugin]\nColumns=3\n\n[VORKA]\nShowDeleted=1\nExtra=kept\n");
    Settings settings = load();
    settings.keepCase = true;
    settings.newTemplate = "sparta32g";
    saveSettings(settings);

    const std::string text = readText(ini());
    EXPECT_NE(text.find("; the plugin's notes"), std::string::npos) << text;
    EXPECT_NE(text.find(iniText("[Plugin]\nColumns=3")), std::string::npos) << text;
    EXPECT_NE(text.find("Extra=kept"), std::string::npos) << text;
    // The line break is part of each searched text, so a longer value that merely begins with the
    // expected one would not pass.
    for (const char* line :
         {"ShowDeleted=1\n", "KeepCase=1\n", "NewTemplate=sparta32g\n", "NoDosLoading=1\n",
          "NoDosFlash=1\n", "NoDosPack=0\n", "NoDosHs=0\n"}) {
        EXPECT_NE(text.find(iniText(line)), std::string::npos) << line << " in\n" << text;
    }
    // Reading the saved file again proves that the loader accepts what the writer produced.
    const Settings reread = load();
    EXPECT_TRUE(reread.keepCase);
    EXPECT_EQ(reread.newTemplate, "sparta32g");
}

TEST_F(SettingsFile, SaveCreatesTheFileAndTheSection) {
    Settings settings = load();
    settings.noDosPack = true;
    saveSettings(settings);
    // Comparing the whole text, not fragments, also fixes the order of the keys and rules out
    // extra lines.
    EXPECT_EQ(readText(ini()),
              iniText("[VORKA]\nShowDeleted=0\nKeepCase=0\nNewTemplate=mydos455\nNoDosLoading=1\n"
                      "NoDosFlash=1\nNoDosPack=1\nNoDosHs=0\n"));
}

TEST_F(SettingsFile, NothingIsWrittenWithoutAPathOrOverAnUnreadableFile) {
    Settings settings;
    saveSettings(settings);  // no iniPath: nothing to do, nothing to fail

    // A directory of that name makes the path exist while reading it fails. The save must then
    // give up, or it would replace something whose contents it could not preserve.
    std::filesystem::create_directory(ini());  // exists, but cannot be read as a file
    settings = load();
    saveSettings(settings);
    EXPECT_TRUE(std::filesystem::is_directory(ini()));
    // No temporary file may be left behind when the save is given up.
    EXPECT_FALSE(std::filesystem::exists(dir / "vorka.ini.tmp"));
}

}  // namespace
}  // namespace atr::test
