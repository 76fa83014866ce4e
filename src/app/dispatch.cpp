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

using Runner = void (*)(CommandLine&, const Command&);

struct DispatchRow {
    std::string_view name;
    std::string_view otherName;  // the same handler under a second switch name
    Opens opens;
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
    commandLine.outputDirectory = command.value;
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
    for (const std::string& file : command.files)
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
    writeRawSectors(commandLine, command.value.substr(0, at), firstSector);
}

void runCheck(CommandLine& commandLine, const Command& command) {
    if (command.name == "fix") {
        fixImage(commandLine);
    } else {
        checkImage(commandLine);
    }
}

// -json holds for the whole run, wherever it stands: the driver reads it before the first command.
void runJsonSwitch(CommandLine&, const Command&) {}

constexpr std::array<DispatchRow, 18> dispatchTable{{
    {"c", "", Opens::No, createTemplateImage},
    {"x", "", Opens::No, createNoDosImage},
    {"raw", "", Opens::No, runRaw},  // opens the image once its value is known to be good
    {"n", "", Opens::Yes, runMemloCommand},
    {"p", "", Opens::No, runDirectory},
    {"o", "", Opens::No, runOutputDirectory},
    {"l", "L", Opens::Yes, runListing},
    {"i", "", Opens::Yes, runInformation},
    {"e", "E", Opens::Yes, runExtract},
    {"a", "", Opens::YesCreating, runAdd},
    {"d", "", Opens::Yes, runDelete},
    {"u", "", Opens::Yes, runUndelete},
    {"r", "", Opens::Yes, runAutorun},
    {"m", "", Opens::Yes, runRename},
    {"k", "", Opens::Yes, runMakeDirectory},
    // Beyond the switches every user knows:
    {"to", "", Opens::No, writeAtrCopy},  // opens the image once the new file's name is good
    {"json", "", Opens::No, runJsonSwitch},
    {"check", "fix", Opens::Yes, runCheck},
}};

// The switches that print a JSON document under -json; the rest print text, so -json refuses
// them.
constexpr std::array<std::string_view, 4> jsonCommands{"l", "L", "i", "check"};

}  // namespace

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
    for (const DispatchRow& row : dispatchTable) {
        if (command.name != row.name && (row.otherName.empty() || command.name != row.otherName)) {
            continue;
        }
        if (row.opens != Opens::No) commandLine.ensureImageOpen(row.opens == Opens::YesCreating);
        row.run(commandLine, command);
        return;
    }
    commandLine.reportError("unknown switch -" + command.name);
}

}  // namespace atr
