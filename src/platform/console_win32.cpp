#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/console.h"

namespace atr {

namespace {

// Text for the console goes through the wide console call, so that the narrow (ANSI) text
// shows right whatever code page the console uses. Redirected output gets the narrow bytes,
// with "\n" line ends as on every host.
void writeText(std::FILE* stream, DWORD standardHandle, std::string_view text) {
    std::fflush(stream);
    HANDLE handle = ::GetStdHandle(standardHandle);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(),
                                                 static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(length), L'\0');
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                              length);
        DWORD written = 0;
        ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    ::_setmode(::_fileno(stream), _O_BINARY);
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

void writeOut(std::string_view text) {
    writeText(stdout, STD_OUTPUT_HANDLE, text);
}

void writeErr(std::string_view text) {
    std::fflush(stdout);
    writeText(stderr, STD_ERROR_HANDLE, text);
    std::fflush(stderr);
}

}  // namespace atr
