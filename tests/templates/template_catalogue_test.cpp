// The catalogue rows and the lookup by name.
#include "templates/template_catalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace atr::test {
namespace {

TEST(TemplateCatalogue, SixtyNineRowsInTheirOrder) {
    const std::vector<Template>& rows = templateCatalogue();
    ASSERT_EQ(rows.size(), 69u);
    EXPECT_EQ(rows[0].name, "nodos");
    EXPECT_EQ(rows[0].resourceId, 0);
    EXPECT_EQ(rows[4].name, "mydos455");
    EXPECT_EQ(rows[4].description, "MyDOS 4.55, SD 720 sectors");
    EXPECT_EQ(rows[13].keepList, "DOS;DOS\\XBW130.DOS");
    EXPECT_EQ(rows[31].name, "xdos24f");  // listed by position, not by identifier
    EXPECT_EQ(rows[31].resourceId, 268);
    EXPECT_EQ(rows[32].keepList, "*");
    EXPECT_EQ(rows[68].name, "freedos2rw8_720khs");
    EXPECT_EQ(&templateCatalogue(), &rows);  // built once

    std::set<std::string> names;
    std::set<int> identifiers;
    for (const Template& row : rows) {
        EXPECT_LE(row.name.size(), 18u) << row.name;
        names.insert(row.name);
        identifiers.insert(row.resourceId);
    }
    EXPECT_EQ(names.size(), 69u);
    EXPECT_EQ(identifiers.size(), 69u);
}

TEST(TemplateCatalogue, FindIgnoresLetterCase) {
    const Template* row = findTemplate("MyDos455");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, "mydos455");
    EXPECT_EQ(findTemplate("SPARTA720K"), findTemplate("sparta720k"));
    EXPECT_EQ(findTemplate("mydos"), nullptr);
    EXPECT_EQ(findTemplate(""), nullptr);
}

}  // namespace
}  // namespace atr::test
