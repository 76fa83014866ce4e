/*
 * Starts vorka in a child process and gathers its output until both pipes end or the time limit
 * passes, then collects the exit status. The parent closes its own write ends after the fork;
 * while it held them, the pipes would not report their end.
 */
#include "support/run_vorka.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace atr::test {

namespace {

// Does a single read, so the caller can return to poll and serve the other pipe. End of data and a
// read error both clear `open`.
void drain(int descriptor, std::string& into, bool& open) {
    char buffer[4096];
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
    } else {
        open = false;
    }
}

}  // namespace

RunResult runVorka(const std::vector<std::string>& arguments, const std::filesystem::path& workDir,
                   std::chrono::seconds limit) {
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int input = ::open("/dev/null", O_RDONLY);
        ::dup2(input, STDIN_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        // Leaves with _exit, so the child does not run the test program's exit handlers or flush
        // its copied stream buffers.
        if (::chdir(workDir.c_str()) != 0) ::_exit(126);
        std::vector<char*> argv;
        std::string program = VORKA_BINARY;
        argv.push_back(program.data());
        // execv wants writable char pointers, so argv points into these copies, which must live
        // until the call.
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    RunResult result;
    bool outOpen = true;
    bool errOpen = true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Both pipes are served in one loop: reading one to its end first could leave the child
    // blocked on the other when that is full.
    while (outOpen || errOpen) {
        pollfd watched[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        if (limit != std::chrono::seconds::zero() && std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            break;
        }
        // With a limit, poll wakes at least every 100 ms, so the deadline is checked even when the
        // child prints nothing.
        const int waitMs = limit == std::chrono::seconds::zero() ? -1 : 100;
        if (::poll(watched, 2, waitMs) < 0) break;
        // POLLHUP without POLLIN still needs a read, whose result of 0 marks the pipe as ended.
        if (outOpen && (watched[0].revents & (POLLIN | POLLHUP)))
            drain(outPipe[0], result.out, outOpen);
        if (errOpen && (watched[1].revents & (POLLIN | POLLHUP)))
            drain(errPipe[0], result.err, errOpen);
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A run killed at its limit gives 128 + 9 = 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace atr::test
