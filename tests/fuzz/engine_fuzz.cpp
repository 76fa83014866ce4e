/*
 * Loads fuzzed bytes as a disk image, lets one engine open it, reads what it lists, then tries a
 * series of changes. Two facts about the untouched disk, whether it lists and whether the checker
 * is content, go with every trial, so that after a change a disk is held only to what it could do
 * before. The input serves twice: as the image and, through its length and last bytes, as the
 * choice of entries and file contents. An AtrError inside runStep counts as an answer, while a
 * broken promise ends the process.
 */
#include "engine_fuzz.h"

#include <algorithm>
#include <functional>

#include "fs/consistency.h"
#include "fuzz_target.h"

namespace atr::fuzz {

namespace {

constexpr fileTime changeTime{2024, 5, 6, 7, 8, 9};

struct Disk {
    DiskImage image;
    std::unique_ptr<FileSystem> fs;
};

// One operation to try. An empty addedPath means that it adds no file to look for, and
// addedContents is then ignored.
struct Change {
    const char* name;
    std::function<void(FileSystem&)> apply;
    std::string addedPath;  // a file the change adds, to read back
    Bytes addedContents;
};

// A number from the input that the fuzzer can steer, to pick entries and sizes.
std::size_t selector(std::span<const std::uint8_t> input) {
    // Mixes the length with at most the last 8 bytes, and overflow simply wraps. The two bytes {1,
    // 2} give 2, then 2 * 31 + 1 = 63, then 63 * 31 + 2 = 1955. The same input gives the same
    // number, so a finding can be replayed.
    std::size_t value = input.size();
    for (std::size_t i = input.size() >= 8 ? input.size() - 8 : 0; i < input.size(); ++i)
        value = value * 31 + input[i];
    return value;
}

const DirEntry* pick(const std::vector<const DirEntry*>& entries, std::size_t choice) {
    // The empty case must come first, since the remainder by a size of zero is undefined.
    return entries.empty() ? nullptr : entries[choice % entries.size()];
}

std::vector<Change> changesFor(const std::vector<DirEntry>& listing,
                               std::span<const std::uint8_t> input) {
    const std::size_t choice = selector(input);
    // These point into `listing`, which must not change while they are used. Directories count as
    // live too, so delete and rename can also hit a directory.
    std::vector<const DirEntry*> live;
    std::vector<const DirEntry*> deleted;
    std::vector<const DirEntry*> directories;
    for (const DirEntry& entry : listing) {
        (entry.isDeleted ? deleted : live).push_back(&entry);
        if (entry.isDirectory && !entry.isDeleted) directories.push_back(&entry);
    }
    // From 0 to 1599 bytes, so an empty file can come up as well. A choice of 1955 gives 355
    // bytes.
    Bytes contents(choice % 1600);
    for (std::size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<std::uint8_t>(i * 7 + choice);

    std::vector<Change> changes;
    changes.push_back(
        {"add", [contents](FileSystem& fs) { fs.writeFile("", "FUZZ.DAT", contents, changeTime); },
         "FUZZ.DAT", contents});
    if (const DirEntry* directory = pick(directories, choice)) {
        const std::string path = directory->path;
        changes.push_back({"add in a directory",
                           [path, contents](FileSystem& fs) {
                               fs.writeFile(path, "IN.DAT", contents, changeTime);
                           },
                           path + "\\IN.DAT", contents});
    }
    if (const DirEntry* entry = pick(live, choice)) {
        // The lambdas hold a copy of the entry, because they run after this function's pointers
        // are gone.
        const DirEntry target = *entry;
        changes.push_back({"delete", [target](FileSystem& fs) { fs.deleteFile(target); }, "", {}});
        changes.push_back(
            {"rename", [target](FileSystem& fs) { fs.renameFile(target, "NEWNAME.X"); }, "", {}});
    }
    if (const DirEntry* entry = pick(deleted, choice)) {
        const DirEntry target = *entry;
        changes.push_back(
            {"undelete", [target](FileSystem& fs) { fs.undeleteFile(target); }, "", {}});
    }
    changes.push_back(
        {"mkdir", [](FileSystem& fs) { fs.makeDirectory("", "NEWDIR", changeTime); }, "", {}});
    changes.push_back({"clear free space", [](FileSystem& fs) { fs.clearFreeSpace(); }, "", {}});
    changes.push_back({"repair", [](FileSystem& fs) { fs.repair(); }, "", {}});
    return changes;
}

std::vector<DirEntry> listAndRead(const FileSystem& fs, bool& listed) {
    std::vector<DirEntry> listing;
    // An AtrError leaves the listing empty; `listed` tells that case from a disk that lists with
    // no entries. The steps below run separately, so one that is rejected does not keep the others
    // from running.
    listed = runStep("list", [&] { listing = fs.listDirectory(true); });
    for (const DirEntry& entry : listing) {
        if (!entry.isDirectory) runStep("read", [&] { fs.readFile(entry); });
    }
    runStep("volume", [&] { fs.volumeName(); });
    runStep("free sectors", [&] { fs.freeSectors(); });
    runStep("consistency check", [&] {
        fs.checkConsistency();
        imageFindings(*fs.image);
    });
    return listing;
}

void readBack(const FileSystem& fs, const Change& change) {
    if (change.addedPath.empty()) return;
    for (const DirEntry& entry : fs.listDirectory(false)) {
        if (entry.path != change.addedPath) continue;
        if (fs.readFile(entry) != change.addedContents) {
            fuzzFailure(std::string(change.name) + ": the added file reads back differently");
        }
        return;
    }
    fuzzFailure(std::string(change.name) + ": the added file is not listed");
}

// After a change that succeeded: the disk is still the engine's, lists, and is as consistent as
// it was.
void judgeChange(const EngineUnderTest& engine, DiskImage& image, const Change& change, bool listed,
                 bool consistentBefore) {
    if (!writesJudged()) return;
    std::unique_ptr<FileSystem> again;
    // Opens the image anew instead of asking the file system that made the change, so the verdict
    // rests on what is in the image and not on state held in that object.
    runStep("test after a change", [&] { again = engine.open(image); });
    if (!again) fuzzFailure(std::string(change.name) + ": the disk is no longer recognised");
    if (!listed) return;
    if (!runStep("list after a change", [&] { again->listDirectory(true); })) {
        fuzzFailure(std::string(change.name) + ": the disk no longer lists");
    }
    runStep("read back", [&] { readBack(*again, change); });
    // This also guards the call below: consistentBefore can be true only when the engine has a
    // checker, so engine.check is not null past this point.
    if (!consistentBefore) return;
    const std::vector<std::string> problems = engine.check(image, *again);
    if (!problems.empty()) {
        fuzzFailure(std::string(change.name) + " left an inconsistent disk: " + problems.front());
    }
}

void tryChange(const EngineUnderTest& engine, const DiskImage& original, const Change& change,
               bool listed, bool consistentBefore) {
    // A fresh copy for each change keeps one change from affecting the next and leaves `original`
    // to compare with.
    DiskImage image = original;
    std::unique_ptr<FileSystem> fs;
    runStep("test a copy", [&] { fs = engine.open(image); });
    if (!fs) fuzzFailure("the engine's test differs on a copy of the image");
    if (runStep(change.name, [&] { change.apply(*fs); })) {
        judgeChange(engine, image, change, listed, consistentBefore);
    } else if (image.data != original.data || image.header != original.header) {
        fuzzFailure(std::string(change.name) + " failed and left the image changed");
    }
}

}  // namespace

void fuzzEngine(std::span<const std::uint8_t> input, const EngineUnderTest& engine) {
    // Declared before the file system that is opened on it, so that it is destroyed after it.
    DiskImage image;
    if (!runStep("load", [&] { image.loadBytes(input); })) return;
    std::unique_ptr<FileSystem> fs;
    runStep("test", [&] { fs = engine.open(image); });
    if (!fs) return;
    bool listed = false;
    const std::vector<DirEntry> listing = listAndRead(*fs, listed);
    bool consistentBefore = false;
    if (engine.check != nullptr) {
        runStep("check", [&] { consistentBefore = engine.check(image, *fs).empty(); });
    }
    for (const Change& change : changesFor(listing, input)) {
        tryChange(engine, image, change, listed, consistentBefore);
    }
}

}  // namespace atr::fuzz
