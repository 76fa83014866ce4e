/*
 * Runs the command line and returns its result; a standard exception that gets this far becomes a
 * message and exit code 1. bad_alloc derives from std::exception, so its handler must come first.
 */
#include <exception>
#include <new>

#include "app/command_line.h"
#include "platform/console.h"
#include "platform/host_path.h"

int main(int argc, char** argv) {
    try {
        atr::CommandLine commandLine;
        return atr::runCommandLine(commandLine, atr::host::programArguments(argc, argv));
    } catch (const std::bad_alloc&) {
        atr::writeErr("Error: out of memory\n");
    } catch (const std::exception& error) {
        atr::writeErr(std::string("Error: ") + error.what() + "\n");
    }
    return 1;
}
