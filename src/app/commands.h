#pragma once
// The command handlers. Each reports per-file failures itself and lets an AtrError escape only
// for a failure that ends the run.
#include <cstdint>
#include <string>

#include "app/command_line.h"
#include "nodos/nodos_options.h"

namespace atr {

// -l / -L and -i; with -json (commandLine.jsonOutput) one JSON document whose "command" is the
// switch as given
void listImage(CommandLine& commandLine, bool includeDeleted, const std::string& command = "-l");
void showDiskInformation(CommandLine& commandLine);

// -e / -E: one file argument
void extractFiles(CommandLine& commandLine, const std::string& pattern, bool deleted);

// -a: one file argument
void addFiles(CommandLine& commandLine, const host::Path& argument);

// -d, -u, -m (one pair), -k
void deleteFiles(CommandLine& commandLine, const std::string& argument);
void undeleteFiles(CommandLine& commandLine, const std::string& argument);
void renameFiles(CommandLine& commandLine, const std::string& oldArgument,
                 const std::string& newArgument);
void makeDirectoryPath(CommandLine& commandLine, const std::string& argument);

// -r: one file argument; slot 0-9, or -1 for the lowest free one
void setAutorun(CommandLine& commandLine, const std::string& argument, int slot);

// -raw: the host file's bytes into consecutive sectors from firstSector
void writeRawSectors(CommandLine& commandLine, const host::Path& hostFile,
                     std::uint32_t firstSector);

// -to=FILE.atr: the image written as a new ATR file
void writeAtrCopy(CommandLine& commandLine, const Command& command);

// -c=? and -c=template
void printTemplateList(const CommandLine& commandLine);
void createTemplateImage(CommandLine& commandLine, const Command& command);

// -x: the -x= items, then the build
NoDosOptions parseNoDosItems(const Command& command);
void createNoDosImage(CommandLine& commandLine, const Command& command);

// -n, and "dir -n" for a host directory
void runMemloCommand(CommandLine& commandLine, const Command& command);
void listMemloDirectory(CommandLine& commandLine);

}  // namespace atr
