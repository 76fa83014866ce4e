// -n: drives and sector buffers in the DOS boot sectors, and "dir -n" for a host directory tree.
#include <set>

#include "app/commands.h"
#include "fs/names.h"
#include "platform/console.h"
#include "platform/host_files.h"
#include "platform/host_path.h"
#include "templates/memlo.h"

namespace atr {

namespace {

// -1 stands for a part that was not given, and goes to setMemlo as it is.
struct MemloRequest {
    int driveMask = -1;
    int buffers = -1;
};

// Bit 0 stands for drive 1 and bit 7 for drive 8, so "13" gives 1 + 4 = 5. Order and repeated
// digits make no difference; a text without "1" is refused.
int parseDrives(const std::string& digits) {
    int mask = 0;
    for (const char digit : digits) {
        if (digit < '1' || digit > '8') throw AtrError("-n: drives must be digits 1-8, e.g. 12");
        mask |= 1 << (digit - '1');
    }
    if ((mask & 1) == 0) throw AtrError("-n: drive 1 is required");
    return mask;
}

// Exactly one digit is accepted, so "10" and "03" are both refused.
int parseBuffers(const std::string& digits) {
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '9') {
        throw AtrError("-n: buffers must be 1-9");
    }
    return digits[0] - '0';
}

MemloRequest parseRequest(const std::string& value) {
    const std::size_t comma = value.find(',');
    // Without a comma, find() gives npos and substr takes the whole value: "12" sets drives alone,
    // ",3" buffers alone. Only the first comma splits, so "12,3,4" leaves "3,4" for parseBuffers,
    // which refuses it.
    const std::string drives = value.substr(0, comma);
    const std::string buffers = comma == std::string::npos ? "" : value.substr(comma + 1);
    if (drives.empty() && buffers.empty()) {
        throw AtrError("-n=drives,buffers: e.g. -n=12,3 (drives 1 and 2, 3 buffers)");
    }
    MemloRequest request;
    if (!drives.empty()) request.driveMask = parseDrives(drives);
    if (!buffers.empty()) request.buffers = parseBuffers(buffers);
    return request;
}

std::string driveText(int driveMask) {
    // This test has to come first: -1 has all bits set and would otherwise list all eight drives.
    // A mask of 5 gives "drives D13, ".
    if (driveMask == -1) return "";
    std::string text = "drives D";
    for (int bit = 0; bit < 8; ++bit) {
        if (driveMask & (1 << bit)) text += static_cast<char>('1' + bit);
    }
    return text + ", ";
}

// The state is read from the image's own sectors, so after a change this shows what the image now
// holds and not what was asked for.
void showMemlo(const CommandLine& commandLine) {
    const std::optional<MemloState> state = recogniseMemlo(commandLine.image);
    if (!state) {
        throw AtrError("-n: no known DOS with a configurable MEMLO on this disk (" +
                       commandLine.fileSystem->dosName() + ")");
    }
    // Here buffers of -1 means that the DOS has no adjustable buffer count, so there are no drives
    // or buffers to show.
    if (state->buffers == -1) {
        writeOut(formatText("%s: MEMLO $%04X (fixed)\n", state->dosLabel.c_str(), state->memlo));
        return;
    }
    writeOut(formatText("%s: %s%d sector buffers, MEMLO $%04X%s\n", state->dosLabel.c_str(),
                        driveText(state->driveMask).c_str(), state->buffers, state->memlo,
                        memloMachineText(*state).c_str()));
}

// One listing line for an image file; a failure to read it is the line's own text.
std::string memloLine(const host::Path& file, const std::string& shownName) {
    // Exceptions are caught for each file, so one unreadable image gives an error line and the
    // walk goes on to the next.
    try {
        DiskImage image;
        image.loadFile(file);
        const std::optional<MemloState> state = recogniseMemlo(image);
        if (!state) return formatText("%-70s  -\n", shownName.c_str());
        if (state->buffers == -1) {
            return formatText("%-70s  MEMLO $%04X  %s\n", shownName.c_str(), state->memlo,
                              state->dosLabel.c_str());
        }
        const std::string machine = memloMachineText(*state);
        return formatText("%-70s  MEMLO $%04X  %s, %d buffers%s%s\n", shownName.c_str(),
                          state->memlo, state->dosLabel.c_str(), state->buffers,
                          machine.empty() ? "" : ",", machine.c_str());
    } catch (const std::exception& error) {
        return formatText("%-70s  error: %s\n", shownName.c_str(), error.what());
    }
}

bool isAtrName(const std::string& name) {
    // At least one character must come before the extension: ".atr" alone is not taken, "A.ATR"
    // is.
    if (name.size() <= 4) return false;
    return lowerCase(name.substr(name.size() - 4)) == ".atr";
}

// Walks one host directory tree and prints a line for each image file. visited_ is shared by all
// levels of the recursion, so one object serves one walk; a second walk with it would skip
// directories already seen.
class MemloDirectoryListing {
public:
    explicit MemloDirectoryListing(CommandLine& commandLine) : commandLine_(commandLine) {}

    // Files first, then each subdirectory depth first; `prefix` is the shown relative path.
    void list(const host::Path& directory, const host::Path& prefix) {
        // A link back to a directory above must not send the walk round in circles.
        std::error_code error;
        // canonical() resolves links and "..", so two routes to one directory give the same key
        // and it is listed once. When it fails, the directory is still tried, without this check.
        const host::Path identity = std::filesystem::canonical(directory, error);
        if (!error && !visited_.insert(identity).second) return;
        const auto names = host::listDirectory(directory);
        // A directory that cannot be listed is reported and left; the loop one level up goes on
        // with the next one.
        if (!names) {
            commandLine_.reportError("cannot list directory: " + host::displayText(directory));
            return;
        }
        std::vector<host::Path> subdirectories;
        for (const host::Path& name : *names) {
            const host::Path path = host::joinHostPath(directory, name);
            if (host::isDirectory(path)) {
                // Just the name is kept, because the recursion needs it twice: joined to the real
                // directory and to the shown prefix.
                subdirectories.push_back(name);
            } else if (isAtrName(host::displayText(name))) {
                writeOut(memloLine(path, host::displayText(host::joinHostPath(prefix, name))));
            }
        }
        for (const host::Path& name : subdirectories) {
            list(host::joinHostPath(directory, name), host::joinHostPath(prefix, name));
        }
    }

private:
    CommandLine& commandLine_;
    std::set<host::Path> visited_;
};

}  // namespace

// Without a value the command only shows the state. With one, the request is parsed before the
// image is touched, and modified is set after setMemlo has returned, so an exception from either
// leaves it as it was.
void runMemloCommand(CommandLine& commandLine, const Command& command) {
    if (command.hasValue) {
        const MemloRequest request = parseRequest(command.value);
        setMemlo(commandLine.image, request.driveMask, request.buffers);
        commandLine.modified = true;
    }
    showMemlo(commandLine);
}

void listMemloDirectory(CommandLine& commandLine) {
    // Here imagePath names a host directory and not an image. The empty prefix makes the shown
    // paths relative to it.
    MemloDirectoryListing(commandLine).list(commandLine.imagePath, "");
}

}  // namespace atr
