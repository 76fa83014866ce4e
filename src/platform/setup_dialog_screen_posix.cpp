/*
 * Runs the setup dialog on a curses terminal. Opening switches the terminal to unbuffered,
 * unechoed input with a hidden cursor, and destroying the object gives it back. In between, the
 * caller alternates between drawing a whole view and waiting for one key; no view is kept, so a
 * change of focus or terminal size shows only after the next draw. Drawing goes to the current
 * curses screen, not through the stored pointer.
 */
#include "platform/setup_dialog_screen.h"

#include <curses.h>

#include <algorithm>
#include <cstdio>

#include "platform/host_files.h"

namespace atr::host {

namespace {

// A bare Escape is told from the start of a key sequence by this pause (milliseconds).
constexpr int escapeDelay = 25;
constexpr int keyEscape = 27;
// The frame is this wide at most, and never wider than the terminal.
constexpr int widestFrame = 78;

void drawItem(const DialogItem& item, int top, int left, int width) {
    // Columns count from the inside of the frame, so an item further right has less room; at zero
    // or below, a label or check box comes out empty.
    const int available = width - item.column;
    const std::string text = dialogItemText(item, available);
    if (item.focused) attron(A_REVERSE);
    mvaddstr(top + item.row, left + item.column, text.c_str());
    if (item.focused) attroff(A_REVERSE);
}

}  // namespace

struct DialogScreen::Terminal {
    SCREEN* screen = nullptr;
};

std::unique_ptr<DialogScreen> DialogScreen::open() {
    if (!isInteractiveTerminal()) return nullptr;
    auto terminal = std::make_unique<Terminal>();
    terminal->screen = newterm(nullptr, stdout, stdin);
    if (terminal->screen == nullptr) return nullptr;
    set_term(terminal->screen);
    cbreak();
    noecho();
    // Has curses combine key sequences into single KEY_ codes; without it an arrow key would
    // arrive as separate bytes, the first of them read as Escape.
    keypad(stdscr, TRUE);
    set_escdelay(escapeDelay);
    curs_set(0);
    return std::unique_ptr<DialogScreen>(new DialogScreen(std::move(terminal)));
}

DialogScreen::DialogScreen(std::unique_ptr<Terminal> terminal) : terminal_(std::move(terminal)) {}

DialogScreen::~DialogScreen() {
    // Restores the terminal's modes, and must come before the screen's memory is freed.
    endwin();
    delscreen(terminal_->screen);
}

void DialogScreen::show(const DialogView& view) {
    erase();
    const int width = std::min(COLS, widestFrame);
    // The two extra rows are the top and bottom edges. With 24 lines and view.rows 30, the height
    // is 24 and 22 rows remain inside.
    const int height = std::min(LINES, view.rows + 2);
    const int left = (COLS - width) / 2;
    const int top = std::max(0, (LINES - height) / 2);
    // The frame, with the title in its top edge.
    mvaddch(top, left, ACS_ULCORNER);
    mvhline(top, left + 1, ACS_HLINE, width - 2);
    mvaddch(top, left + width - 1, ACS_URCORNER);
    for (int row = 1; row < height - 1; ++row) {
        mvaddch(top + row, left, ACS_VLINE);
        mvaddch(top + row, left + width - 1, ACS_VLINE);
    }
    mvaddch(top + height - 1, left, ACS_LLCORNER);
    mvhline(top + height - 1, left + 1, ACS_HLINE, width - 2);
    mvaddch(top + height - 1, left + width - 1, ACS_LRCORNER);
    // The spaces set the title off from the edge line, and the clipping keeps both corners
    // visible. A 5-letter title in a frame 78 wide takes 7 cells and starts 35 cells from the
    // left.
    const std::string title = clippedText(" " + view.title + " ", width - 4);
    mvaddstr(top, left + (width - static_cast<int>(title.size())) / 2, title.c_str());
    for (const DialogItem& item : view.items) {
        // Items below the last inside row are left out so they don't overwrite the bottom edge: at
        // height 12, rows 0 to 9 are drawn.
        if (item.row + 1 < height - 1) drawItem(item, top + 1, left + 2, width - 4);
    }
    // Until here the drawing only changed curses' own memory; this sends the differences to the
    // terminal.
    refresh();
}

KeyPress DialogScreen::nextKey() {
    const int key = getch();
    switch (key) {
        case ERR:
        case keyEscape:
            return {DialogKey::Escape};
        case '\t':
            return {DialogKey::Tab};
        case KEY_BTAB:
            return {DialogKey::BackTab};
        case ' ':
            return {DialogKey::Space};
        case KEY_UP:
            return {DialogKey::Up};
        case KEY_DOWN:
            return {DialogKey::Down};
        case KEY_HOME:
            return {DialogKey::Home};
        case KEY_END:
            return {DialogKey::End};
        case KEY_PPAGE:
            return {DialogKey::PageUp};
        case KEY_NPAGE:
            return {DialogKey::PageDown};
        case '\n':
        case '\r':
        case KEY_ENTER:
            return {DialogKey::Enter};
        default:
            break;
    }
    // The range is printable ASCII without the space, which has its own key above. Curses codes
    // such as KEY_RESIZE lie beyond it and become Other, as do bytes of non-ASCII characters.
    if (key > ' ' && key < 0x7F) return {DialogKey::Character, static_cast<char>(key)};
    return {DialogKey::Other};
}

}  // namespace atr::host
