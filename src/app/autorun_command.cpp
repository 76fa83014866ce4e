// -r: gives a root file a numbered autorun name, which MyDOS and FreeDOS (.AR0-.AR9) and WolfDOS
// (.WR0-.WR9) run after booting in the order of the digit.
#include <array>

#include "app/commands.h"
#include "app/image_paths.h"
#include "fs/names.h"
#include "platform/console.h"

namespace atr {

namespace {

constexpr int slotCount = 10;

using UsedSlots = std::array<bool, slotCount>;

// The slots held by the other live files of the root; built afresh for every argument, so a
// name given by an earlier argument counts.
UsedSlots usedSlots(const FileSystem& fs, const std::string& chosenPath) {
    UsedSlots used{};
    for (const DirEntry& entry : fs.listDirectory(false)) {
        const bool inRoot = parentImagePath(entry.path).empty();
        if (entry.autorunSlot < 0 || entry.autorunSlot >= slotCount || !inRoot) continue;
        if (sameImagePath(entry.path, chosenPath)) continue;
        used[entry.autorunSlot] = true;
    }
    return used;
}

int lowestFreeSlot(const UsedSlots& used) {
    for (int slot = 0; slot < slotCount; ++slot) {
        if (!used[slot]) return slot;
    }
    throw AtrError("all autorun slots 0-9 are used");
}

// GAME.COM with slot 2 on MyDOS is GAME.AR2; a name without a dot keeps all of it.
std::string autorunName(const std::string& fileName, const std::string& extension, int slot) {
    const std::string base = fileName.substr(0, fileName.rfind('.'));
    return base + "." + extension + static_cast<char>('0' + slot);
}

}  // namespace

void setAutorun(CommandLine& commandLine, const std::string& argument, int slot) {
    FileSystem& fs = *commandLine.fileSystem;
    if (fs.autorunExtension.empty()) {
        throw AtrError("DOS on this disk (" + fs.dosName() +
                       ") has no autorun by extension (MyDOS and FreeDOS .ARn, WolfDOS .WRn)");
    }
    const std::vector<DirEntry> selected =
        findEntries(fs, argument, commandLine.currentDirectory, false);
    if (selected.empty()) {
        commandLine.reportError("file not found: " + argument);
        return;
    }
    if (selected.size() > 1) {
        commandLine.reportError("-r needs one file per name: " + argument);
        return;
    }
    const DirEntry& entry = selected.front();
    if (entry.isDirectory || !parentImagePath(entry.path).empty()) {
        commandLine.reportError("autorun file must be in the root directory: " + entry.path);
        return;
    }
    const UsedSlots used = usedSlots(fs, entry.path);
    if (slot >= slotCount) throw AtrError("-r=N: N must be 0..9");
    if (slot < 0) {
        slot = lowestFreeSlot(used);
    } else if (used[slot]) {
        commandLine.reportError("autorun slot " + std::to_string(slot) + " is already used");
        return;
    }
    const std::string newName = autorunName(entry.fileName, fs.autorunExtension, slot);
    fs.renameFile(entry, newName);  // an engine that refuses ends the run
    commandLine.modified = true;
    writeOut(formatText("autorun %s -> %s\n", entry.path.c_str(), newName.c_str()));
}

}  // namespace atr
