/*
 * Converts between wide paths and ANSI text, and takes the arguments from the system's wide
 * command line, leaving the narrow argv unused.
 */
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "platform/host_path.h"

namespace atr::host {

std::string displayText(const Path& path) {
    const std::wstring& wide = path.native();
    // The conversion call treats a length of 0 as an error, so empty text is answered before it.
    if (wide.empty()) return "";
    const int size = static_cast<int>(wide.size());
    // Without a buffer the call only returns the number of bytes needed; the second call fills
    // them. As the source length is explicit, no terminating NUL is counted.
    const int length =
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

Path pathFromText(const std::string& text) {
    if (text.empty()) return Path();
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return Path(wide);
}

Path lowerCased(const Path& path) {
    std::wstring text = path.native();
    if (!text.empty()) ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return Path(text);
}

std::vector<Path> programArguments(int, char**) {
    std::vector<Path> arguments;
    int count = 0;
    // The array and its strings are one block, so a single LocalFree releases them after the
    // copies are made.
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i)
        arguments.emplace_back(wide[i]);
    ::LocalFree(wide);
    return arguments;
}

}  // namespace atr::host
