// The catalogue rows and the lookup by name.
#include "templates/template_catalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace atr::test {
namespace {

TEST(TemplateCatalogue, SixtyNineRowsInTheirOrder) {
    const std::vector<Template>& rows = templateCatalogue();
    // The size must hold before the checks below index up to row 68. Since they address rows by
    // position, a row inserted in the middle breaks them.
    ASSERT_EQ(rows.size(), 69u);
    EXPECT_EQ(rows[0].name, "nodos");
    EXPECT_TRUE(std::holds_alternative<NoDosDisk>(rows[0].fileSystem));
    EXPECT_EQ(rows[4].name, "mydos455");
    EXPECT_EQ(rows[4].description, "MyDOS 4.55, SD 720 sectors");
    EXPECT_EQ(std::get<Dos2Variant>(rows[4].fileSystem), Dos2Variant::MyDos);
    EXPECT_EQ(rows[4].boot, BootCode::MyDos);
    // A keep list separates its names with semicolons and may name a file inside a directory.
    EXPECT_EQ(rows[13].keepList, "DOS;DOS\\XBW130.DOS");
    EXPECT_EQ(std::get<SpartaVolume>(rows[13].fileSystem).rootDirectory, "DOS");
    EXPECT_EQ(rows[31].name, "xdos24f");
    EXPECT_EQ(rows[32].keepList, "*");
    EXPECT_TRUE(std::holds_alternative<DosXeVolume>(rows[32].fileSystem));
    EXPECT_EQ(rows[68].name, "freedos2rw8_720khs");
    // Compares addresses, not contents, so a second call must return the very same vector.
    // Pointers to its rows therefore stay usable.
    EXPECT_EQ(&templateCatalogue(), &rows);  // built once

    std::set<std::string> names;
    for (const Template& row : rows) {
        // The limit is reached by the longest name, freedos2rw8_720khs, with exactly 18
        // characters.
        EXPECT_LE(row.name.size(), 18u) << row.name;
        names.insert(row.name);
    }
    // The set drops duplicates, so a size below 69 means that two rows share a name.
    EXPECT_EQ(names.size(), 69u);
}

TEST(TemplateCatalogue, FindIgnoresLetterCase) {
    const Template* row = findTemplate("MyDos455");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, "mydos455");
    EXPECT_EQ(findTemplate("SPARTA720K"), findTemplate("sparta720k"));
    // A mere beginning of a name does not match, although several rows start with it.
    EXPECT_EQ(findTemplate("mydos"), nullptr);
    EXPECT_EQ(findTemplate(""), nullptr);
}

}  // namespace
}  // namespace atr::test
