/*
 * Turns dialog items into plain text lines, free of any terminal calls, so that the console and
 * curses screens show the same thing.
 */
#include <algorithm>

#include "platform/setup_dialog_screen.h"

namespace atr::host {

std::string clippedText(const std::string& text, int width) {
    // A negative width would become a huge size in the cast below and clip nothing.
    if (width <= 0) return "";
    return text.substr(0, static_cast<std::size_t>(width));
}

std::string dialogItemText(const DialogItem& item, int width) {
    switch (item.kind) {
        case DialogItem::Kind::CheckBox:
            return clippedText(std::string(item.checked ? "[X] " : "[ ] ") + item.text, width);
        case DialogItem::Kind::DropDown: {
            // A closed drop-down list: the chosen line, padded, with its arrow.
            const int inner = std::max(0, width - 4);
            // Clipping and then padding fixes the length, so the arrow stays in place whatever is
            // chosen: width 10 gives 6 characters of text plus 4 for "[" and " v]".
            std::string line = clippedText(item.text, inner);
            line.resize(static_cast<std::size_t>(inner), ' ');
            return "[" + line + " v]";
        }
        case DialogItem::Kind::Button:
            return item.isDefault ? "< " + item.text + " >" : "[ " + item.text + " ]";
        case DialogItem::Kind::Label:
            break;
    }
    return clippedText(item.text, width);
}

}  // namespace atr::host
