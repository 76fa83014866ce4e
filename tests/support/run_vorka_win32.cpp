/*
 * Builds one quoted command line, starts vorka with its streams tied to pipes and NUL, and reads
 * both outputs on threads while the caller waits for the process. After a normal end or a kill at
 * the limit, the threads are joined before the result is returned, since they write into it.
 */
#include <windows.h>

#include <stdexcept>
#include <thread>

#include "support/run_vorka.h"

namespace atr::test {

namespace {

std::wstring fromUtf8(const std::string& text) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return L"";
    const int size = static_cast<int>(text.size());
    // The first call only measures. As the size is passed in, no terminating zero is counted.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

// One argument as the C runtime splits the command line: quoted, with backslashes doubled
// before a quote.
std::wstring quoted(const std::wstring& argument) {
    std::wstring text = L"\"";
    // Backslashes are held back until the next character shows whether they must be doubled.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1, the last one escaping the quote: a\"b turns
        // into "a\\\"b". Before other characters they stay as they are.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

void drain(HANDLE pipe, std::string& into) {
    char buffer[4096];
    DWORD got = 0;
    // ReadFile fails once every write handle is closed and the pipe is empty, which ends the loop.
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        into.append(buffer, got);
}

// Owns both ends of a pipe. They are created inheritable, then the read end is taken back so that
// the child receives just the write end.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    Pipe() {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        if (!::CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("pipe failed");
        ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    }
    ~Pipe() {
        if (read) ::CloseHandle(read);
        if (write) ::CloseHandle(write);
    }
    void closeWrite() {
        ::CloseHandle(write);
        // Null tells the destructor that this end is already closed.
        write = nullptr;
    }
};

}  // namespace

RunResult runVorka(const std::vector<std::string>& arguments, const std::filesystem::path& workDir,
                   std::chrono::seconds limit) {
    const std::wstring program = std::filesystem::path(VORKA_BINARY).native();
    // Kept in a non-const string because CreateProcessW may write into the buffer it is given.
    std::wstring commandLine = quoted(program);
    for (const std::string& argument : arguments)
        commandLine += L" " + quoted(fromUtf8(argument));
    Pipe out;
    Pipe err;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = out.write;
    startup.hStdError = err.write;
    PROCESS_INFORMATION process{};
    const bool started =
        ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW, nullptr, workDir.c_str(), &startup, &process);
    ::CloseHandle(input);
    // The parent's write ends must go before the readers start, or they would wait forever for the
    // end of the output.
    out.closeWrite();
    err.closeWrite();
    if (!started) throw std::runtime_error("cannot start vorka");
    RunResult result;
    // One thread per pipe, so that a child filling either one does not stall while this thread
    // waits for it to exit.
    std::thread outReader([&] { drain(out.read, result.out); });
    std::thread errReader([&] { drain(err.read, result.err); });
    const DWORD waitMs =
        limit == std::chrono::seconds::zero() ? INFINITE : static_cast<DWORD>(limit.count() * 1000);
    if (::WaitForSingleObject(process.hProcess, waitMs) == WAIT_TIMEOUT) {
        // The exit code a killed run has on POSIX hosts, which the tests look for.
        ::TerminateProcess(process.hProcess, 128 + 9);
        ::WaitForSingleObject(process.hProcess, INFINITE);
    }
    // The readers finish when the write ends are closed, so output still in the pipes at exit is
    // not lost.
    outReader.join();
    errReader.join();
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    result.exitCode = static_cast<int>(code);
    return result;
}

}  // namespace atr::test
