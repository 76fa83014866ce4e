#include "app/commands.h"

namespace atr {

void runMemloCommand(CommandLine&, const Command&) {
    throw AtrError("-n is not available in this version");
}

void listMemloDirectory(CommandLine& commandLine) {
    commandLine.reportError("-n is not available in this version");
}

}  // namespace atr
