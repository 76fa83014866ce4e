/*
 * Turns the program's arguments into one run over a shared CommandLine and returns its exit code.
 * Parsing fills in the image path, a few run-wide options and the commands in the order given. The
 * runs that need no opened image (help, the template list, the setup dialog alone, a host
 * directory listing) are settled next, and each returns early. What remains goes command by
 * command through the dispatch table, every handler working on the same CommandLine, and a
 * modified image is saved once, after the last command.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/dispatch.h"
#include "app/usage.h"
#include "platform/console.h"
#include "platform/host_files.h"
#include "platform/host_path.h"

namespace atr {

namespace {

constexpr int exitOk = 0;
constexpr int exitErrors = 1;
// Also returned when no image was named; an explicit request for help prints the same text but
// returns exitOk.
constexpr int exitUsage = 2;

// A lone "-" is no switch: it counts as an image or file name.
bool isSwitch(const std::string& argument) {
    return argument.size() >= 2 && argument[0] == '-';
}

bool hasCommand(const CommandLine& commandLine, const std::string& name) {
    return std::any_of(commandLine.commands.begin(), commandLine.commands.end(),
                       [&](const Command& command) { return command.name == name; });
}

// parseArguments strips one hyphen, so "--help" arrives here under the name "-help".
bool asksForHelp(const CommandLine& commandLine) {
    return hasCommand(commandLine, "h") || hasCommand(commandLine, "?") ||
           hasCommand(commandLine, "-help");
}

bool asksForTemplateList(const CommandLine& commandLine) {
    return std::any_of(commandLine.commands.begin(), commandLine.commands.end(),
                       [](const Command& command) {
                           return command.name == "c" && command.hasValue && command.value == "?";
                       });
}

bool isMemloDirectoryListing(const CommandLine& commandLine) {
    // The directory must come with exactly one command; "dir -n -l" is treated as an ordinary
    // image run.
    if (!host::isDirectory(commandLine.imagePath) || commandLine.commands.size() != 1) return false;
    const Command& command = commandLine.commands.front();
    return command.name == "n" && !command.hasValue;
}

// The settings file lies beside the program, or in the plugin directory that -w names.
host::Path settingsDirectory(const CommandLine& commandLine) {
    const host::Path& plugin = commandLine.pluginPath;
    if (plugin.empty()) return programDirectory();
    if (host::isDirectory(plugin)) return plugin;
    if (!host::isFile(plugin)) {
        writeErr(
            formatText("Warning: plugin file %s not found\n", host::displayText(plugin).c_str()));
    }
    // Reached for a missing plugin file too, so after the warning its directory is still used. A
    // bare file name has an empty parent, which stands for the current directory.
    const host::Path parent = host::splitPath(plugin).parent;
    return parent.empty() ? host::Path(".") : parent;
}

// "game" means "game.atr" unless a file of that very name exists.
void completeImageName(CommandLine& commandLine) {
    if (host::isFile(commandLine.imagePath)) return;
    commandLine.imagePath = withAtrExtension(commandLine.imagePath);
}

bool isOneOf(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// For l, L and i the result is "-l, -L, -i".
std::string switchList(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "-" : ", -") + name;
    return text;
}

// Under -json standard output holds only JSON documents, so -json goes only with the switches
// that have a JSON form (unknown names are reported by the run as always); alone it lists, as a
// run without commands does. False after reporting why the run cannot start.
bool prepareJsonRun(CommandLine& commandLine) {
    if (!hasCommand(commandLine, "json")) return true;
    const std::vector<std::string> jsonNames = jsonCommandNames();
    const std::vector<std::string> knownNames = switchNames();
    bool listsSomething = false;
    for (const Command& command : commandLine.commands) {
        if (command.name == "json") {
            // parseArguments attaches names to the switch before them, so in "game.atr -json
            // A.TXT" the file lands in this command and the run is refused.
            if (!command.hasValue && command.files.empty()) continue;
            commandLine.reportError("-json takes no value and no file names");
            return false;
        }
        if (isOneOf(jsonNames, command.name)) {
            listsSomething = true;
        } else if (isOneOf(knownNames, command.name)) {
            commandLine.reportError("-json goes only with " + switchList(jsonNames) +
                                    ", not with -" + command.name);
            return false;
        }
    }
    commandLine.jsonOutput = true;
    // Appended after the json entry, so the list is no longer empty and runCommandLine adds no
    // second listing.
    if (!listsSomething) commandLine.commands.push_back(Command{"l", "", false, {}});
    return true;
}

int endRunWithError(CommandLine& commandLine, const std::string& message) {
    commandLine.reportError(message);
    // Commands change the image in memory only; an exception skips the save, so the changes
    // reported so far are lost and the user has to be told.
    if (commandLine.modified) writeErr("Changes were not saved.\n");
    return exitErrors;
}

int runCommands(CommandLine& commandLine) {
    // Settled for the whole list before the first command, because the first command that needs
    // the image opens it. In "game.atr -l -d A.TXT" the image is opened for -l, yet the run
    // already counts as changing because of -d.
    commandLine.changesImage =
        std::any_of(commandLine.commands.begin(), commandLine.commands.end(), mayChangeImage);
    try {
        for (const Command& command : commandLine.commands)
            runCommand(commandLine, command);
        // Errors that a handler reports without throwing do not stop the save: the successful
        // changes are kept, and a non-zero errorCount still makes the exit code 1.
        if (commandLine.modified) {
            commandLine.imageLock.allowReplacement();
            commandLine.image.save(commandLine.imagePath);
        }
    } catch (const std::exception& error) {
        // AtrError above all; anything else ends the run the same way rather than crashing.
        return endRunWithError(commandLine, error.what());
    }
    return commandLine.errorCount == 0 ? exitOk : exitErrors;
}

}  // namespace

// Only the last path component is searched for a dot: "my.disks/game" becomes "my.disks/game.atr",
// while "game.xfd" stays as it is.
host::Path withAtrExtension(const host::Path& path) {
    const host::Path name = host::splitPath(path).name;
    if (name.native().find(host::Path::value_type('.')) != host::Path::string_type::npos) {
        return path;
    }
    return host::insertIntoPath(path, path.native().size(), ".atr");
}

// The first plain name is the image as long as no command has been stored; later names belong to
// the latest command. In "-l game.atr" the name is therefore a file of -l and the image path stays
// empty. Two names before any command make the parse fail.
bool parseArguments(CommandLine& commandLine, const std::vector<host::Path>& arguments) {
    for (const host::Path& hostArgument : arguments) {
        const std::string argument = host::displayText(hostArgument);
        if (isSwitch(argument)) {
            Command command;
            const std::size_t equals = argument.find('=');
            // For "-raw=a=b@5" the first "=" is at 4, so the name is the 3 characters "raw" and
            // the value keeps its own "=": "a=b@5".
            command.name =
                argument.substr(1, equals == std::string::npos ? std::string::npos : equals - 1);
            command.hasValue = equals != std::string::npos;
            if (command.hasValue) {
                command.value = argument.substr(equals + 1);
                command.hostValue = host::pathAfterFirst(hostArgument, '=');
            }
            // -w and -s are not stored as commands, so an image name may still follow them, as in
            // "-s game.atr".
            if (command.name == "w") {
                commandLine.pluginPath = command.hostValue;
            } else if (command.name == "s") {
                commandLine.openSetup = true;
            } else {
                commandLine.commands.push_back(std::move(command));
            }
        } else if (commandLine.imagePath.empty() && commandLine.commands.empty()) {
            commandLine.imagePath = hostArgument;
        } else if (commandLine.commands.empty()) {
            return false;
        } else {
            // Both lists grow together, so the same index gives the display text and the host form
            // of one argument.
            commandLine.commands.back().files.push_back(argument);
            commandLine.commands.back().hostFiles.push_back(hostArgument);
        }
    }
    return true;
}

int runCommandLine(CommandLine& commandLine, const std::vector<host::Path>& arguments) {
    if (arguments.empty() || !parseArguments(commandLine, arguments)) {
        writeOut(usageText());
        return exitUsage;
    }
    if (asksForHelp(commandLine)) {
        writeOut(usageText());
        return exitOk;
    }
    if (!prepareJsonRun(commandLine)) return exitErrors;
    // Loaded before the setup dialog, which is handed these settings to work on.
    loadSettings(commandLine.settings,
                 host::joinHostPath(settingsDirectory(commandLine), "vorka.ini"));
    if (commandLine.openSetup) runSetupDialog(commandLine.settings);
    if (asksForTemplateList(commandLine)) {
        printTemplateList(commandLine);
        return exitOk;
    }
    if (commandLine.imagePath.empty()) {
        if (commandLine.openSetup) return exitOk;
        writeOut(usageText());
        return exitUsage;
    }
    // Has to precede completeImageName, which would add ".atr" to a directory name without a dot.
    if (isMemloDirectoryListing(commandLine)) {
        listMemloDirectory(commandLine);
        return commandLine.errorCount == 0 ? exitOk : exitErrors;
    }
    completeImageName(commandLine);
    if (commandLine.commands.empty()) commandLine.commands.push_back(Command{.name = "l"});
    return runCommands(commandLine);
}

}  // namespace atr
