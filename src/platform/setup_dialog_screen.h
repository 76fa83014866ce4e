#pragma once
// The terminal screen of the setup dialog (ncurses): draws what the dialog's logic describes and
// hands back the keys the user presses.
#include <memory>
#include <string>
#include <vector>

namespace atr::host {

enum class DialogKey {
    Tab,
    BackTab,
    Space,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    Enter,
    Escape,
    Character,  // a printable character, in KeyPress::character
    Other,      // anything else, a change of the terminal's size included: draw again
};

struct KeyPress {
    DialogKey key = DialogKey::Other;
    char character = 0;
};

// One control of the dialog at its row and column inside the dialog's frame.
struct DialogItem {
    enum class Kind { Label, CheckBox, DropDown, Button };
    Kind kind = Kind::Label;
    int row = 0;
    int column = 0;
    std::string text;
    bool checked = false;  // check boxes
    bool focused = false;
    bool isDefault = false;  // the button that Enter presses
};

struct DialogView {
    std::string title;
    int rows = 0;  // height of the dialog's inside
    std::vector<DialogItem> items;
};

// The text first `width` characters long at most.
std::string clippedText(const std::string& text, int width);
// An item's text as it is drawn in `width` characters: check boxes with "[X] ", a closed
// drop-down list with its arrow, the default button in "< >".
std::string dialogItemText(const DialogItem& item, int width);

class DialogScreen {
public:
    // The screen, or nullptr when standard input or output is not a terminal or the terminal
    // cannot be used.
    static std::unique_ptr<DialogScreen> open();
    ~DialogScreen();
    DialogScreen(const DialogScreen&) = delete;
    DialogScreen& operator=(const DialogScreen&) = delete;

    void show(const DialogView& view);
    // Waits for a key; the end of the input reads as Escape.
    KeyPress nextKey();

private:
    struct Terminal;
    explicit DialogScreen(std::unique_ptr<Terminal> terminal);
    std::unique_ptr<Terminal> terminal_;
};

}  // namespace atr::host
