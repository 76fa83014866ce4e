/*
 * Runs the settings dialog as a loop: runSetupDialog shows the current view, reads one key and
 * hands it to press, until the outcome is no longer Open. Meanwhile the dialog works on its own
 * check marks, selected template row and focus, so the caller's settings change only when applyTo
 * runs after OK. One table ties each check box to its settings field and its place on the screen,
 * and the constructor, applyTo and view walk it with the same index.
 */
#include "templates/setup_dialog.h"

#include <algorithm>
#include <cctype>

#include "templates/template_catalogue.h"

namespace atr {

namespace {

using Control = SetupDialog::Control;
using host::DialogItem;
using host::DialogKey;

// Must equal the number of Control values, because moveFocus wraps by it; a control added at the
// end without raising it would never be reached with Tab.
constexpr int controlCount = 9;
constexpr int pageRows = 10;  // lines that PageUp and PageDown move in the template list

// Each check box with its text and the settings field it shows, in tab order.
struct CheckBox {
    Control control;
    // A pointer to member, so that the constructor can read and applyTo can write the same field
    // through one table.
    bool Settings::*field;
    const char* text;
    int row;
    int column;
};

// A row's index here is also its index in checked_, which has six elements; another row needs a
// larger array, or the constructor writes past its end.
constexpr CheckBox checkBoxes[] = {
    {Control::ShowDeleted, &Settings::showDeleted, "Show deleted files (as hidden)", 1, 0},
    {Control::KeepCase, &Settings::keepCase, "Keep lower-case letters in names of added files", 2,
     0},
    {Control::NoDosLoading, &Settings::noDosLoading,
     "Write \"Loading\" and a spinner in the middle of the screen", 8, 2},
    {Control::NoDosFlash, &Settings::noDosFlash, "Flicker the border while the program is loaded",
     9, 2},
    {Control::NoDosPack, &Settings::noDosPack, "Pack the programs (ZX02)", 10, 2},
    {Control::NoDosHs, &Settings::noDosHs, "High-speed SIO when the drive has it (Ultra Speed)", 11,
     2},
};

constexpr int listRow = 5;
constexpr int buttonRow = 13;
// Rows count from 0, so this is one more than buttonRow, the lowest row.
constexpr int dialogRows = 14;

// The list and the buttons give the table size, which tells press that Space has no mark to flip.
std::size_t checkBoxIndex(Control control) {
    for (std::size_t i = 0; i < std::size(checkBoxes); ++i) {
        if (checkBoxes[i].control == control) return i;
    }
    return std::size(checkBoxes);
}

// Signed, because rows are calculated below zero and -1 stands for no selection.
int templateCount() {
    return static_cast<int>(templateCatalogue().size());
}

// The row is not checked and must be in the catalogue, so view calls this only when a line is
// selected.
std::string templateLine(int row) {
    const Template& entry = templateCatalogue()[static_cast<std::size_t>(row)];
    return entry.name + "  -  " + entry.description;
}

DialogItem item(DialogItem::Kind kind, int row, int column, std::string text) {
    DialogItem made;
    made.kind = kind;
    made.row = row;
    made.column = column;
    made.text = std::move(text);
    return made;
}

}  // namespace

SetupDialog::SetupDialog(const Settings& settings) {
    for (std::size_t i = 0; i < std::size(checkBoxes); ++i) {
        checked_[i] = settings.*checkBoxes[i].field;
    }
    // Only a name equal byte for byte is selected; otherwise no line is.
    for (int row = 0; row < templateCount(); ++row) {
        if (templateCatalogue()[static_cast<std::size_t>(row)].name == settings.newTemplate) {
            selected_ = row;
            break;
        }
    }
}

SetupDialog::Outcome SetupDialog::press(const host::KeyPress& key) {
    const bool onList = focus_ == Control::TemplateList;
    const bool onButton = focus_ == Control::Ok || focus_ == Control::Cancel;
    switch (key.key) {
        case DialogKey::Tab:
            moveFocus(1);
            break;
        case DialogKey::BackTab:
            moveFocus(-1);
            break;
        case DialogKey::Up:
            // In the list the selection stops at the ends, while the focus wraps round. With no
            // line selected, Up and Down both go to the first one.
            onList ? choose(selected_ < 0 ? 0 : selected_ - 1) : moveFocus(-1);
            break;
        case DialogKey::Down:
            onList ? choose(selected_ < 0 ? 0 : selected_ + 1) : moveFocus(1);
            break;
        case DialogKey::Home:
            if (onList) choose(0);
            break;
        case DialogKey::End:
            if (onList) choose(templateCount() - 1);
            break;
        case DialogKey::PageUp:
            // Needs no test for an empty selection: -1 - 10 gives -11, which choose raises to 0.
            if (onList) choose(selected_ - pageRows);
            break;
        case DialogKey::PageDown:
            if (onList) choose(selected_ < 0 ? 0 : selected_ + pageRows);
            break;
        case DialogKey::Space:
            if (onButton) return pressButton(focus_);
            if (checkBoxIndex(focus_) < checked_.size()) {
                checked_[checkBoxIndex(focus_)] = !checked_[checkBoxIndex(focus_)];
            }
            break;
        case DialogKey::Character:
            if (onList) chooseByLetter(key.character);
            break;
        case DialogKey::Enter:
            // A focused button is the one Enter presses; elsewhere the default button, OK.
            return pressButton(onButton ? focus_ : Control::Ok);
        case DialogKey::Escape:
            return Outcome::Cancel;
        case DialogKey::Other:
            break;
    }
    return Outcome::Open;
}

void SetupDialog::applyTo(Settings& settings) const {
    for (std::size_t i = 0; i < std::size(checkBoxes); ++i) {
        settings.*checkBoxes[i].field = checked_[i];
    }
    // With no line selected the name stays as it was. A setting of "MyDOS455", which loadSettings
    // accepts but the constructor cannot match exactly, thus survives OK unless another line is
    // chosen.
    if (selected_ >= 0 && selected_ < templateCount()) {
        settings.newTemplate = templateCatalogue()[static_cast<std::size_t>(selected_)].name;
    }
}

host::DialogView SetupDialog::view() const {
    host::DialogView view;
    view.title = "VORKA setup";
    view.rows = dialogRows;
    // The check boxes are added together, ahead of the list, although the list is third in tab
    // order; the focus is marked per item and does not depend on this order.
    for (std::size_t i = 0; i < std::size(checkBoxes); ++i) {
        DialogItem box = item(DialogItem::Kind::CheckBox, checkBoxes[i].row, checkBoxes[i].column,
                              checkBoxes[i].text);
        box.checked = checked_[i];
        box.focused = focus_ == checkBoxes[i].control;
        view.items.push_back(box);
    }
    view.items.push_back(
        item(DialogItem::Kind::Label, listRow - 1, 0, "Template for new ATR images:"));
    DialogItem list = item(DialogItem::Kind::DropDown, listRow, 0,
                           selected_ < 0 ? std::string() : templateLine(selected_));
    list.focused = focus_ == Control::TemplateList;
    view.items.push_back(list);
    view.items.push_back(item(DialogItem::Kind::Label, 7, 0,
                              "NoDOS disks (template nodos, XEX files; more files make a menu):"));
    view.items.push_back(item(DialogItem::Kind::Label, buttonRow, 0, "VORKA 1.0.11.53"));
    DialogItem ok = item(DialogItem::Kind::Button, buttonRow, 32, "OK");
    ok.focused = focus_ == Control::Ok;
    ok.isDefault = true;
    view.items.push_back(ok);
    DialogItem cancel = item(DialogItem::Kind::Button, buttonRow, 40, "Cancel");
    cancel.focused = focus_ == Control::Cancel;
    view.items.push_back(cancel);
    return view;
}

void SetupDialog::moveFocus(int step) {
    // Adding controlCount keeps the sum from going negative: back from ShowDeleted is (0 - 1 + 9)
    // % 9 = 8, Cancel.
    const int next = (static_cast<int>(focus_) + step + controlCount) % controlCount;
    focus_ = static_cast<Control>(next);
}

void SetupDialog::choose(int row) {
    if (templateCount() == 0) return;
    selected_ = std::clamp(row, 0, templateCount() - 1);
}

// The next line after the selected one whose name begins with the letter, as a list box does.
void SetupDialog::chooseByLetter(char letter) {
    const int wanted = std::tolower(static_cast<unsigned char>(letter));
    // The last step comes back to the selected row, so a name that is the only match stays
    // selected. An empty catalogue skips the loop and with it the division by zero.
    for (int step = 1; step <= templateCount(); ++step) {
        // With nothing selected, step 1 gives (-1 + 1 + n) % n = 0, so the search starts at the
        // first row.
        const int row = (selected_ + step + templateCount()) % templateCount();
        const std::string& name = templateCatalogue()[static_cast<std::size_t>(row)].name;
        if (!name.empty() && std::tolower(static_cast<unsigned char>(name[0])) == wanted) {
            selected_ = row;
            return;
        }
    }
}

SetupDialog::Outcome SetupDialog::pressButton(Control button) const {
    return button == Control::Cancel ? Outcome::Cancel : Outcome::Ok;
}

// True means that OK was chosen, not that the file was written, since saveSettings reports no
// errors.
bool runSetupDialog(Settings& settings) {
    const std::unique_ptr<host::DialogScreen> screen = host::DialogScreen::open();
    if (!screen) return false;  // no terminal to show it on: as if cancelled
    SetupDialog dialog(settings);
    SetupDialog::Outcome outcome = SetupDialog::Outcome::Open;
    while (outcome == SetupDialog::Outcome::Open) {
        screen->show(dialog.view());
        outcome = dialog.press(screen->nextKey());
    }
    if (outcome != SetupDialog::Outcome::Ok) return false;
    dialog.applyTo(settings);
    saveSettings(settings);
    return true;
}

}  // namespace atr
