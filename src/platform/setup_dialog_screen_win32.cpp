// The setup dialog in the Windows console: its own screen buffer, drawn cell by cell, and the
// console's key events.
#include <windows.h>

#include <algorithm>

#include "platform/host_files.h"
#include "platform/host_path.h"
#include "platform/setup_dialog_screen.h"

namespace atr::host {

namespace {

// The frame is this wide at most, and never wider than the console window.
constexpr int widestFrame = 78;
constexpr WORD normalColours = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
// Background bits with no foreground bits give dark text on a light bar, the reverse of the normal
// colours.
constexpr WORD focusColours = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;

// Characters and colours are separate layers of a console buffer, so both are written over the
// same run of cells. The position is in buffer coordinates, not relative to the visible window.
void put(HANDLE buffer, int row, int column, const std::wstring& text, WORD colours) {
    if (text.empty()) return;
    const COORD at{static_cast<SHORT>(column), static_cast<SHORT>(row)};
    DWORD done = 0;
    ::WriteConsoleOutputCharacterW(buffer, text.data(), static_cast<DWORD>(text.size()), at, &done);
    ::FillConsoleOutputAttribute(buffer, colours, static_cast<DWORD>(text.size()), at, &done);
}

void putText(HANDLE buffer, int row, int column, const std::string& text, WORD colours) {
    put(buffer, row, column, pathFromText(text).native(), colours);
}

void drawFrame(HANDLE buffer, int top, int left, int width, int height) {
    // The bound at 0 matters because a negative count would turn into an enormous length in the
    // cast. At width 78 the edge has 76 cells, and the two corners complete it.
    const std::wstring edge(static_cast<std::size_t>(std::max(0, width - 2)), L'\x2500');
    put(buffer, top, left, L"\x250C" + edge + L"\x2510", normalColours);
    for (int row = 1; row < height - 1; ++row) {
        put(buffer, top + row, left, L"\x2502", normalColours);
        put(buffer, top + row, left + width - 1, L"\x2502", normalColours);
    }
    put(buffer, top + height - 1, left, L"\x2514" + edge + L"\x2518", normalColours);
}

// Named keys are recognised by virtual key code first, because several of them, such as Tab and
// Enter, also carry a character. What remains is judged by its character.
KeyPress keyOf(const KEY_EVENT_RECORD& key) {
    const bool shift = (key.dwControlKeyState & SHIFT_PRESSED) != 0;
    switch (key.wVirtualKeyCode) {
        case VK_ESCAPE:
            return {DialogKey::Escape};
        case VK_TAB:
            return {shift ? DialogKey::BackTab : DialogKey::Tab};
        case VK_SPACE:
            return {DialogKey::Space};
        case VK_UP:
            return {DialogKey::Up};
        case VK_DOWN:
            return {DialogKey::Down};
        case VK_HOME:
            return {DialogKey::Home};
        case VK_END:
            return {DialogKey::End};
        case VK_PRIOR:
            return {DialogKey::PageUp};
        case VK_NEXT:
            return {DialogKey::PageDown};
        case VK_RETURN:
            return {DialogKey::Enter};
        default:
            break;
    }
    const wchar_t c = key.uChar.UnicodeChar;
    // Only printable ASCII passes, so the cast to char loses nothing. A key without a character,
    // such as Shift pressed alone, has 0 here and becomes Other.
    if (c > L' ' && c < 0x7F) return {DialogKey::Character, static_cast<char>(c)};
    return {DialogKey::Other};
}

}  // namespace

// Holds what the destructor needs to put the console back. The input and previous handles are the
// process's standard ones and are not closed; only `screen` is created here and owned.
struct DialogScreen::Terminal {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE previous = INVALID_HANDLE_VALUE;  // the screen buffer shown before the dialog
    HANDLE screen = INVALID_HANDLE_VALUE;
    DWORD inputMode = 0;
};

// Everything that can make this return nullptr comes before the console is changed. Terminal has
// no destructor of its own, so an early return after a change would leave the user's console
// altered.
std::unique_ptr<DialogScreen> DialogScreen::open() {
    if (!isInteractiveTerminal()) return nullptr;
    auto terminal = std::make_unique<Terminal>();
    terminal->input = ::GetStdHandle(STD_INPUT_HANDLE);
    terminal->previous = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // Saves the input mode for the destructor, and also fails when the input handle is no console.
    if (!::GetConsoleMode(terminal->input, &terminal->inputMode)) return nullptr;
    terminal->screen = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                   CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (terminal->screen == INVALID_HANDLE_VALUE) return nullptr;
    ::SetConsoleActiveScreenBuffer(terminal->screen);
    ::SetConsoleMode(terminal->input, ENABLE_WINDOW_INPUT);
    // The size must lie between 1 and 100 even for a hidden cursor, or the call is refused.
    CONSOLE_CURSOR_INFO cursor{1, FALSE};
    ::SetConsoleCursorInfo(terminal->screen, &cursor);
    return std::unique_ptr<DialogScreen>(new DialogScreen(std::move(terminal)));
}

DialogScreen::DialogScreen(std::unique_ptr<Terminal> terminal) : terminal_(std::move(terminal)) {}

// The old input mode and screen buffer return before the dialog's buffer is closed, so the user is
// back at the earlier screen contents.
DialogScreen::~DialogScreen() {
    ::SetConsoleMode(terminal_->input, terminal_->inputMode);
    ::SetConsoleActiveScreenBuffer(terminal_->previous);
    ::CloseHandle(terminal_->screen);
}

void DialogScreen::show(const DialogView& view) {
    HANDLE buffer = terminal_->screen;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(buffer, &info)) return;
    // The window is the visible part of a buffer that may be larger, and its edges are inclusive:
    // Left 0 and Right 119 make 120 columns.
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int lines = info.srWindow.Bottom - info.srWindow.Top + 1;
    DWORD done = 0;
    // Covers the whole buffer, not just the window, so nothing of an earlier frame remains after
    // scrolling or resizing. Each factor is widened before the multiplication.
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    ::FillConsoleOutputCharacterW(buffer, L' ', cells, COORD{0, 0}, &done);
    ::FillConsoleOutputAttribute(buffer, normalColours, cells, COORD{0, 0}, &done);
    const int width = std::min(columns, widestFrame);
    const int height = std::min(lines, view.rows + 2);
    // The window's own offset is added because drawing uses buffer coordinates. With 120 columns
    // and a frame 78 wide, the frame starts 21 columns into the window.
    const int left = info.srWindow.Left + (columns - width) / 2;
    const int top = info.srWindow.Top + std::max(0, (lines - height) / 2);
    drawFrame(buffer, top, left, width, height);
    const std::string title = clippedText(" " + view.title + " ", width - 4);
    putText(buffer, top, left + (width - static_cast<int>(title.size())) / 2, title, normalColours);
    for (const DialogItem& item : view.items) {
        // The bottom edge is at height - 1 and item rows start one below the top edge, so a row
        // that would reach the bottom edge is skipped.
        if (item.row + 1 >= height - 1) continue;
        // Of the 4 columns taken off, two are the frame's sides and two are blank margins,
        // matching the left + 2 used for the position.
        const std::string text = dialogItemText(item, width - 4 - item.column);
        putText(buffer, top + 1 + item.row, left + 2 + item.column, text,
                item.focused ? focusColours : normalColours);
    }
}

KeyPress DialogScreen::nextKey() {
    // Loops because the console also queues events that are no key press, such as mouse, focus and
    // key release records; those are dropped and the wait goes on.
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!::ReadConsoleInputW(terminal_->input, &record, 1, &count) || count == 0) {
            return {DialogKey::Escape};
        }
        // The window input mode set in open() makes these events arrive. Returning Other gives the
        // caller the chance to call show(), which measures the window afresh.
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) return {DialogKey::Other};
        // Pressing and releasing a key each produce a record; taking only the press keeps one
        // stroke from counting twice.
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
            return keyOf(record.Event.KeyEvent);
        }
    }
}

}  // namespace atr::host
