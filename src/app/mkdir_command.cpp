// -k: creates an in-image directory path level by level; existing levels are kept.
#include "app/commands.h"
#include "app/image_paths.h"
#include "fs/names.h"
#include "platform/console.h"
#include "platform/host_files.h"

namespace atr {

namespace {

std::vector<std::string> pathLevels(const std::string& path) {
    std::vector<std::string> levels;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        levels.push_back(path.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return levels;
        start = end + 1;
    }
}

}  // namespace

// Failures of the engine are not caught: they end the run.
void makeDirectoryPath(CommandLine& commandLine, const std::string& argument) {
    const std::string target = normalizeImagePath(
        joinImagePath(commandLine.currentDirectory, normalizeImagePath(argument)));
    std::string parent;
    for (const std::string& level : pathLevels(target)) {
        const std::string atariName = toAtariName(level, commandLine.settings.keepCase);
        const std::string directoryName = atariName.substr(0, atariName.find('.'));
        commandLine.fileSystem->makeDirectory(parent, directoryName, host::currentLocalTime());
        parent = joinImagePath(parent, directoryName);
    }
    commandLine.modified = true;
    writeOut(formatText("mkdir %s\n", parent.c_str()));
}

}  // namespace atr
