#include "app/dispatch.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "app/commands.h"
#include "fs/names.h"

namespace atr {

namespace {

enum class Opens { No, Yes, YesCreating };
// Whether the command may change the image it opens: such a run holds the image's lock.
enum class Changes { No, Yes, WithValue };

using Runner = void (*)(CommandLine&, const Command&);

struct DispatchRow {
    std::string_view name;
    std::string_view otherName;  // the same handler under a second switch name
    Opens opens;
    Changes changes;
    Runner run;
};

void requireFiles(CommandLine& commandLine, const Command& command, bool& present) {
    present = !command.files.empty();
    if (!present) commandLine.reportError("-" + command.name + ": missing filename");
}

void runDirectory(CommandLine& commandLine, const Command& command) {
    commandLine.currentDirectory = normalizeImagePath(command.value);
}

void runOutputDirectory(CommandLine& commandLine, const Command& command) {
    commandLine.outputDirectory = command.hostValue;
}

void runListing(CommandLine& commandLine, const Command& command) {
    listImage(commandLine, command.name == "L" || commandLine.settings.showDeleted,
              "-" + command.name);
}

void runInformation(CommandLine& commandLine, const Command&) {
    showDiskInformation(commandLine);
}

void runExtract(CommandLine& commandLine, const Command& command) {
    bool present = false;
    requireFiles(commandLine, command, present);
    for (const std::string& file : command.files)
        extractFiles(commandLine, file, command.name == "E");
}

void runAdd(CommandLine& commandLine, const Command& command) {
    bool present = false;
    requireFiles(commandLine, command, present);
    for (const host::Path& file : command.hostFiles)
        addFiles(commandLine, file);
}

void runDelete(CommandLine& commandLine, const Command& command) {
    for (const std::string& file : command.files)
        deleteFiles(commandLine, file);
}

void runUndelete(CommandLine& commandLine, const Command& command) {
    for (const std::string& file : command.files)
        undeleteFiles(commandLine, file);
}

void runMakeDirectory(CommandLine& commandLine, const Command& command) {
    for (const std::string& file : command.files)
        makeDirectoryPath(commandLine, file);
}

void runRename(CommandLine& commandLine, const Command& command) {
    if (command.files.size() % 2 != 0) commandLine.reportError("-m: needs pairs oldname newname");
    for (std::size_t i = 0; i + 1 < command.files.size(); i += 2) {
        renameFiles(commandLine, command.files[i], command.files[i + 1]);
    }
}

// -r=N reads N as atoi does (text without digits is 0); plain -r is -1, the next free slot.
int autorunSlotFromValue(const Command& command) {
    if (!command.hasValue) return -1;
    const long slot = std::strtol(command.value.c_str(), nullptr, 10);
    if (command.value.empty() || slot < 0 || slot > 9) throw AtrError("-r=N: N must be 0..9");
    return static_cast<int>(slot);
}

void runAutorun(CommandLine& commandLine, const Command& command) {
    int slot = autorunSlotFromValue(command);
    for (const std::string& file : command.files) {
        if (slot > 9) {
            // Consecutive slots of -r=N end at 9; there is no autorun name for the rest.
            commandLine.reportError("autorun slot " + std::to_string(slot) +
                                    " does not exist (0-9): " + file);
        } else {
            setAutorun(commandLine, file, slot);
        }
        if (slot >= 0) ++slot;
    }
}

// The sector of -raw=file@sector: "$" hexadecimal, else decimal, octal or 0x as C reads them.
std::uint32_t rawSectorNumber(const std::string& text) {
    const bool dollar = !text.empty() && text[0] == '$';
    const std::string digits = dollar ? text.substr(1) : text;
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(digits.c_str(), &end, dollar ? 16 : 0);
    const bool leftOver = end == nullptr || *end != '\0';
    if (leftOver || number == 0 || errno == ERANGE ||
        number > std::numeric_limits<std::uint32_t>::max()) {
        throw AtrError("-raw: bad sector number " + text);
    }
    return static_cast<std::uint32_t>(number);
}

void runRaw(CommandLine& commandLine, const Command& command) {
    const std::size_t at = command.value.rfind('@');
    if (!command.hasValue || at == std::string::npos || at == 0 || at + 1 == command.value.size()) {
        throw AtrError("-raw=file@sector, e.g. -raw=data.bin@600 (the sector decimal or $hex)");
    }
    const std::uint32_t firstSector = rawSectorNumber(command.value.substr(at + 1));
    commandLine.ensureImageOpen(false);
    writeRawSectors(commandLine, host::pathBeforeLast(command.hostValue, '@'), firstSector);
}

// -json holds for the whole run, wherever it stands: the driver reads it before the first command.
void runJsonSwitch(CommandLine&, const Command&) {}

constexpr std::array<DispatchRow, 17> dispatchTable{{
    {"c", "", Opens::No, Changes::No, createTemplateImage},
    {"x", "", Opens::No, Changes::No, createNoDosImage},
    // -raw opens the image once its value is known to be good.
    {"raw", "", Opens::No, Changes::Yes, runRaw},
    {"n", "", Opens::Yes, Changes::WithValue, runMemloCommand},
    {"p", "", Opens::No, Changes::No, runDirectory},
    {"o", "", Opens::No, Changes::No, runOutputDirectory},
    {"l", "L", Opens::Yes, Changes::No, runListing},
    {"i", "", Opens::Yes, Changes::No, runInformation},
    {"e", "E", Opens::Yes, Changes::No, runExtract},
    {"a", "", Opens::YesCreating, Changes::Yes, runAdd},
    {"d", "", Opens::Yes, Changes::Yes, runDelete},
    {"u", "", Opens::Yes, Changes::Yes, runUndelete},
    {"r", "", Opens::Yes, Changes::Yes, runAutorun},
    {"m", "", Opens::Yes, Changes::Yes, runRename},
    {"k", "", Opens::Yes, Changes::Yes, runMakeDirectory},
    // Beyond the switches every user knows; -to opens the image once the new file's name is
    // good, and writes only a new file.
    {"to", "", Opens::No, Changes::No, writeAtrCopy},
    {"json", "", Opens::No, Changes::No, runJsonSwitch},
}};

const DispatchRow* findRow(const Command& command) {
    for (const DispatchRow& row : dispatchTable) {
        if (command.name == row.name || (!row.otherName.empty() && command.name == row.otherName)) {
            return &row;
        }
    }
    return nullptr;
}

// The switches that print a JSON document under -json; the rest print text, so -json refuses
// them.
constexpr std::array<std::string_view, 3> jsonCommands{"l", "L", "i"};

}  // namespace

bool mayChangeImage(const Command& command) {
    const DispatchRow* row = findRow(command);
    if (row == nullptr) return false;
    return row->changes == Changes::Yes || (row->changes == Changes::WithValue && command.hasValue);
}

std::vector<std::string> switchNames() {
    std::vector<std::string> names;
    for (const DispatchRow& row : dispatchTable) {
        names.emplace_back(row.name);
        if (!row.otherName.empty()) names.emplace_back(row.otherName);
    }
    return names;
}

std::vector<std::string> jsonCommandNames() {
    return {jsonCommands.begin(), jsonCommands.end()};
}

void runCommand(CommandLine& commandLine, const Command& command) {
    if (const DispatchRow* row = findRow(command)) {
        if (row->opens != Opens::No) commandLine.ensureImageOpen(row->opens == Opens::YesCreating);
        row->run(commandLine, command);
        return;
    }
    commandLine.reportError("unknown switch -" + command.name);
}

}  // namespace atr
