// The setup dialog (-s) as a user meets it: in a terminal (a pseudo-terminal opened here), driven
// by keys, changing vorka.ini only on OK.
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/run_vorka.h"
#include "support/temp_dir.h"

namespace atr::test {
namespace {

using namespace std::chrono_literals;

// Keys as an xterm sends them once the program has switched the keypad to application mode.
const std::string keyDown = "\x1bOB";
const std::string keyUp = "\x1bOA";
const std::string keyHome = "\x1bOH";
const std::string keyBackTab = "\x1b[Z";
const std::string keyEscape = "\x1b";

struct TerminalRun {
    std::string screen;  // everything the program wrote to the terminal
    int exitCode = -1;
};

#ifdef _WIN32
// There is no pseudo-terminal on Windows to type keys into the console dialog: the tests that
// need one are skipped there.
TerminalRun runInTerminal(const std::vector<std::string>&, const std::filesystem::path&,
                          const std::vector<std::string>&) {
    return {};
}
#else
// Reads what is there within `wait`; false at the end of the output.
bool readSome(int terminal, std::string& into, std::chrono::milliseconds wait) {
    pollfd watched{terminal, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(wait.count())) <= 0) return true;
    char buffer[4096];
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// Runs vorka in an 80 x 24 terminal; once the dialog is drawn, types each group of keys. Only a
// lone Escape is followed by a pause, longer than the program waits to tell the Escape key from
// the start of a key sequence.
TerminalRun runInTerminal(const std::vector<std::string>& arguments,
                          const std::filesystem::path& workDir,
                          const std::vector<std::string>& keyGroups) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (child < 0) throw std::runtime_error("forkpty failed");
    if (child == 0) {
        if (::chdir(workDir.c_str()) != 0) ::_exit(126);
        ::setenv("TERM", "xterm", 1);
        std::vector<std::string> copies = arguments;
        std::string program = VORKA_BINARY;
        std::vector<char*> argv{program.data()};
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    TerminalRun run;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    bool open = true;
    while (open && run.screen.find("Cancel") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        open = readSome(terminal, run.screen, 100ms);
    }
    for (const std::string& keys : keyGroups) {
        if (::write(terminal, keys.data(), keys.size()) < 0) break;
        if (keys != keyEscape) continue;
        const auto pauseEnd = std::chrono::steady_clock::now() + 150ms;
        while (open && std::chrono::steady_clock::now() < pauseEnd) {
            open = readSome(terminal, run.screen, 20ms);
        }
    }
    while (open && std::chrono::steady_clock::now() < deadline) {
        open = readSome(terminal, run.screen, 100ms);
    }
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);  // still running: the test fails on its exit code
        ::waitpid(child, &status, 0);
    }
    ::close(terminal);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}
#endif

class SetupDialogRun : public ::testing::Test {
protected:
    std::filesystem::path ini() const { return dir / "vorka.ini"; }
    std::string settingsArgument() const { return "-w=" + dir.path().string(); }
    void writeIni(const std::string& text) { writeBytes(ini(), Bytes(text.begin(), text.end())); }
    TempDir dir;
};

class SetupDialogInTerminal : public SetupDialogRun {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "no pseudo-terminal on Windows to drive the console dialog with keys";
#endif
    }
};

TEST_F(SetupDialogInTerminal, OkWritesEveryKeyWithTheChanges) {
    // Space: Show deleted; Tab Tab: the template list, Down: the row after mydos455; Tab Tab
    // Space: Flicker off; Enter: OK.
    const TerminalRun run = runInTerminal({"-s", settingsArgument()}, dir.path(),
                                          {" ", "\t\t", keyDown, "\t\t", " ", "\r"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.screen.find("VORKA setup"), std::string::npos);
    EXPECT_NE(run.screen.find("Write \"Loading\" and a spinner in the middle of the screen"),
              std::string::npos);
    EXPECT_NE(run.screen.find("VORKA 1.0.11.53"), std::string::npos);
    EXPECT_EQ(readText(ini()),
              "[VORKA]\nShowDeleted=1\nKeepCase=0\nNewTemplate=mydos455ed\nNoDosLoading=1\n"
              "NoDosFlash=0\nNoDosPack=0\nNoDosHs=0\n");
}

TEST_F(SetupDialogInTerminal, EscapeAndCancelLeaveTheFileAlone) {
    const std::string before = "[Other]\nA=1\n[VORKA]\nShowDeleted=1\nNewTemplate=dos25\n";
    const std::vector<std::vector<std::string>> ways = {
        {" ", "\t", " ", keyEscape},  // Escape
        // Space on the Cancel button, seven Tabs after Keep lower-case
        {" ", "\t\t", keyUp, keyBackTab, " ", "\t\t\t\t\t\t\t", " "},
        // Enter on the focused Cancel button, three Shift-Tabs before the template list
        {"\t\t", keyDown, keyBackTab, keyBackTab, keyBackTab, "\r"},
    };
    for (const auto& keys : ways) {
        writeIni(before);
        const TerminalRun run = runInTerminal({"-s", settingsArgument()}, dir.path(), keys);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(readText(ini()), before);
    }
    std::filesystem::remove(ini());
    EXPECT_EQ(runInTerminal({"-s", settingsArgument()}, dir.path(), {" ", keyEscape}).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(ini()));
}

TEST_F(SetupDialogInTerminal, ANameInOtherLetterCaseIsNotSelectedAndStaysOnOk) {
    writeIni("[VORKA]\nNewTemplate=SPARTA32G\n");
    const TerminalRun run = runInTerminal({"-s", settingsArgument()}, dir.path(), {"\r"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.screen.find("sparta32g  -  "), std::string::npos);
    EXPECT_NE(readText(ini()).find("NewTemplate=SPARTA32G\n"), std::string::npos);
}

TEST_F(SetupDialogInTerminal, TheNoDosRowCanBeChosenAndNewImagesThenFail) {
    const TerminalRun run =
        runInTerminal({"-s", settingsArgument(), "-c=?"}, dir.path(), {"\t\t", keyHome, "\r"});
    EXPECT_EQ(run.exitCode, 0);
    // The listing of the same run already uses the new setting.
    EXPECT_NE(run.screen.find("NoDOS: no DOS, one XEX program boots directly, more make a menu "
                              "(plugin: pack XEX files; command line: -x)  (default)"),
              std::string::npos);
    EXPECT_NE(readText(ini()).find("NewTemplate=nodos\n"), std::string::npos);

    const RunResult created = runVorka({"new.atr", settingsArgument(), "-a", "x"}, dir.path());
    EXPECT_EQ(created.err,
              "Error: a NoDOS disk is made from one XEX file: use -x in the command line, or pack "
              "one XEX file in the plugin\n");
    EXPECT_EQ(created.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.atr"));
}

TEST_F(SetupDialogRun, WithoutATerminalTheDialogCountsAsCancelled) {
    const RunResult run = runVorka({"-s", settingsArgument()}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(ini()));
}

}  // namespace
}  // namespace atr::test
