#pragma once
#include "app/command_line.h"

namespace atr {

// Runs one command through the dispatch table; unknown switches are reported and passed over.
void runCommand(CommandLine& commandLine, const Command& command);

}  // namespace atr
