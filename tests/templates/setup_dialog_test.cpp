// The setup dialog's key handling, without a terminal.
#include "templates/setup_dialog.h"

#include <gtest/gtest.h>

#include "templates/template_catalogue.h"

namespace atr::test {
namespace {

using host::DialogKey;
using host::KeyPress;

// Focus starts on the first check box, and two Tabs lead past both boxes to the list. The check is
// an EXPECT because ASSERT macros cannot be used in a function that returns a value.
SetupDialog dialogOnTheList(const std::string& newTemplate) {
    Settings settings;
    settings.newTemplate = newTemplate;
    SetupDialog dialog(settings);
    dialog.press({DialogKey::Tab});
    dialog.press({DialogKey::Tab});
    EXPECT_EQ(dialog.focus(), SetupDialog::Control::TemplateList);
    return dialog;
}

TEST(SetupDialogKeys, TheTemplateListMovesWithinItsEnds) {
    // A name outside the catalogue leaves the list without a selection, shown as -1.
    SetupDialog dialog = dialogOnTheList("nosuch");
    EXPECT_EQ(dialog.selectedTemplate(), -1);
    dialog.press({DialogKey::Down});
    EXPECT_EQ(dialog.selectedTemplate(), 0);  // the first line, from no selection
    dialog.press({DialogKey::Up});
    EXPECT_EQ(dialog.selectedTemplate(), 0);
    dialog.press({DialogKey::End});
    dialog.press({DialogKey::Down});
    // The catalogue has 69 rows, so 68 is the last index and Down must not pass it. PageUp then
    // goes back ten rows to 58.
    EXPECT_EQ(dialog.selectedTemplate(), 68);
    dialog.press({DialogKey::PageUp});
    EXPECT_EQ(dialog.selectedTemplate(), 58);
    dialog.press({DialogKey::Home});
    EXPECT_EQ(dialog.selectedTemplate(), 0);
}

TEST(SetupDialogKeys, ALetterChoosesTheNextNameBeginningWithIt) {
    SetupDialog dialog = dialogOnTheList("dos25");
    dialog.press({DialogKey::Character, 'S'});
    EXPECT_EQ(templateCatalogue()[dialog.selectedTemplate()].name, "sparta32g");
    // The search starts after the current row, so a second press moves on instead of staying on
    // sparta32g. Upper and lower case letters count the same.
    dialog.press({DialogKey::Character, 's'});
    EXPECT_EQ(templateCatalogue()[dialog.selectedTemplate()].name, "sparta720k");
}

TEST(SetupDialogKeys, OkCopiesTheBoxesAndTheChoice) {
    Settings settings;
    settings.newTemplate = "dos25";
    SetupDialog dialog(settings);
    dialog.press({DialogKey::Space});  // Show deleted
    // Five Tabs lead from the first box past keep case, the list, loading and flash to Pack.
    for (int i = 0; i < 5; ++i)
        dialog.press({DialogKey::Tab});
    dialog.press({DialogKey::Space});  // Pack
    // Enter confirms the dialog although the focus is on a check box, not on a button.
    EXPECT_EQ(dialog.press({DialogKey::Enter}), SetupDialog::Outcome::Ok);
    dialog.applyTo(settings);
    EXPECT_TRUE(settings.showDeleted);
    EXPECT_TRUE(settings.noDosPack);
    EXPECT_FALSE(settings.keepCase);
    // The list was passed but not changed, so the choice must survive the round trip.
    EXPECT_EQ(settings.newTemplate, "dos25");
}

}  // namespace
}  // namespace atr::test
