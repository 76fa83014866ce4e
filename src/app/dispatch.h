#pragma once
#include <string>
#include <vector>

#include "app/command_line.h"

namespace atr {

// Whether the command may change the image (so that its run must hold the image's lock).
bool mayChangeImage(const Command& command);

// Runs one command through the dispatch table; unknown switches are reported and passed over.
void runCommand(CommandLine& commandLine, const Command& command);

// Every switch name the dispatch table knows, in its order.
std::vector<std::string> switchNames();

// The switches that print a JSON document under -json, in the order -json's error names them.
std::vector<std::string> jsonCommandNames();

}  // namespace atr
