// Long seeded sequences of changes on every writable variant, checked after each step against
// a model of the files and with the consistency checker.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_test_util.h"
#include "support/dos2_builder.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"

namespace atr::test {
namespace {

struct Volume {
    const char* label;
    Dos2Variant variant;
    std::uint16_t sectorSize;
    std::uint32_t sectorCount;
    std::uint32_t clusterSize;
    bool fileNumberLinks;  // a first file that keeps a large volume on file-number links
};

const Volume volumes[] = {
    {"dos1", Dos2Variant::Dos1, 128, 720, 1, false},
    {"dos2-sd", Dos2Variant::Dos2, 128, 720, 1, false},
    {"dos2-dd", Dos2Variant::Dos2, 256, 720, 1, false},
    {"dos25", Dos2Variant::Dos25, 128, 1040, 1, false},
    {"mydos-sd", Dos2Variant::MyDos, 128, 720, 1, false},
    {"mydos-qd-wide", Dos2Variant::MyDos, 256, 1440, 1, false},
    {"mydos-ed-narrow", Dos2Variant::MyDos, 128, 1100, 1, true},
    {"litedos-2", Dos2Variant::LiteDos, 128, 720, 2, false},
    {"litedos-8-wide", Dos2Variant::LiteDos, 256, 1440, 8, false},
};

// Few names make clashes common; SUB, GAMES and D are also offered to makeDirectory, so files and
// directories compete for them.
const char* const names[] = {"A.COM", "B.COM", "C.DAT", "D", "GAME.XEX", "SUB", "GAMES"};

using SlotKey = std::pair<std::uint32_t, std::uint32_t>;  // dirLocation, entryIndex

struct DeletedFile {
    std::string path;
    Bytes contents;
    std::vector<std::uint32_t> sectors;
    bool overwritten = false;  // its sectors were in use again since it was deleted
};

// Applies random changes to a volume and keeps a model beside it: live files with their contents,
// directories, and deleted files by slot. A change that can be refused goes to the engine first
// and reaches the model only once it is accepted.
class RandomRun {
public:
    RandomRun(const Volume& volume, std::uint32_t seed)
        : disk_(volume.variant, volume.sectorSize, volume.sectorCount, volume.clusterSize),
          rng_(seed) {
        if (volume.fileNumberLinks) {
            // Written before the volume is opened, so the engine finds a file with file-number
            // links; the model has to know it too, or the first check would call it unexpected.
            disk_.addFile("FIRST", patternBytes(100), {0x42, {}});
            files_["FIRST"] = patternBytes(100);
        }
        fs_ = disk_.open();
    }

    // Out of a hundred draws about 40 add, 20 remove, 12 undelete, 10 rename, 8 make a directory,
    // 7 toggle a lock and 3 clear free space. A step that finds nothing to work on does nothing.
    void step() {
        const int choice = pick(100);
        if (choice < 40) return add();
        if (choice < 60) return remove();
        if (choice < 72) return undelete();
        if (choice < 82) return rename();
        if (choice < 90) return makeDirectory();
        if (choice < 97) return toggleLock();
        clear();
    }

    void verifyAgainstModel(const Dos2Fs& fs) const {
        expectConsistent(fs);
        std::set<std::string> listed;
        for (const DirEntry& e : fs.listDirectory(false)) {
            listed.insert(e.path);
            if (e.isDirectory) continue;
            const auto found = files_.find(e.path);
            ASSERT_NE(found, files_.end()) << "unexpected " << e.path;
            EXPECT_EQ(fs.readFile(e), found->second) << e.path;
        }
        // The loop above finds unexpected files and wrong contents; comparing the two sets of
        // paths also finds files and directories that went missing.
        std::set<std::string> expected(directories_.begin(), directories_.end());
        for (const auto& file : files_)
            expected.insert(file.first);
        EXPECT_EQ(listed, expected);
    }

    Dos2Fs& fs() { return *fs_; }
    Dos2Builder& disk() { return disk_; }

private:
    // Gives 0 to count - 1, so count must be at least 1, which is why callers return early on
    // empty lists. The standard leaves the distribution's algorithm open, so one seed can give
    // other sequences with another standard library.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng_); }

    template <class T>
    const T& pickFrom(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))];
    }

    Bytes randomContents() {
        const int kind = pick(10);
        // Six in ten files have 0 to 599 bytes, three have 600 to 4999 and one has 5000 to 34999,
        // so empty files occur and a small volume can fill up.
        const int size = kind < 6 ? pick(600) : (kind < 9 ? 600 + pick(4400) : 5000 + pick(30000));
        Bytes bytes(static_cast<std::size_t>(size));
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(pick(256));
        return bytes;
    }

    std::vector<DirEntry> live(bool directoriesToo) const {
        std::vector<DirEntry> entries;
        for (const DirEntry& e : fs_->listDirectory(false)) {
            if (directoriesToo || !e.isDirectory) entries.push_back(e);
        }
        return entries;
    }

    std::string randomDirectory() {
        if (directories_.empty() || pick(2) == 0) return "";
        return pickFrom(std::vector<std::string>(directories_.begin(), directories_.end()));
    }

    static std::string join(const std::string& directory, const std::string& name) {
        return directory.empty() ? name : directory + "\\" + name;
    }

    // Runs a change; a refusal must be one of the allowed messages and change nothing.
    template <class Change>
    bool attempt(Change change, const std::vector<std::string>& allowed) {
        const Bytes before = disk_.image().data;
        const std::string error = errorOf(change);
        if (error == "no error") return true;
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), error), allowed.end()) << error;
        // A plain comparison keeps two whole images out of the failure message.
        EXPECT_TRUE(disk_.image().data == before) << "a refusal changed the disk";
        return false;
    }

    // Taken before the change that deletes the file, while its chain is whole. Files written
    // here use the volume's link format.
    DeletedFile recordOf(const DirEntry& e) const {
        // Directories are not in files_, so looking one up would throw; rememberDeleted ignores
        // the empty record.
        if (e.isDirectory) return {};
        return {e.path, files_.at(e.path),
                fs_->walkChain(e.firstSector, fs_->usesWideLinks()).sectors, false};
    }

    void rememberDeleted(const DirEntry& e, const DeletedFile& record) {
        if (!e.isDirectory) deleted_[{e.dirLocation, e.entryIndex}] = record;
    }

    // Drops records of slots that were reused or purged, and notes overwritten sectors.
    void sweepDeleted() {
        std::set<SlotKey> stillDeleted;
        for (const DirEntry& e : fs_->listDirectory(true)) {
            if (e.isDeleted) stillDeleted.insert({e.dirLocation, e.entryIndex});
        }
        std::erase_if(deleted_,
                      [&](const auto& item) { return !stillDeleted.contains(item.first); });
        // The mark is never taken back: a sector used once and freed again still holds the other
        // data. Changes that may take sectors therefore end with this sweep, before a later step
        // can free them again.
        for (auto& [key, file] : deleted_) {
            for (std::uint32_t s : file.sectors)
                file.overwritten |= !fs_->isFree(s);
        }
    }

    void add() {
        const std::string directory = randomDirectory();
        const std::string name =
            pickFrom(std::vector<std::string>(std::begin(names), std::end(names)));
        const std::string path = join(directory, name);
        const Bytes contents = randomContents();
        const DirEntry* old = nullptr;
        const auto entries = live(false);
        for (const DirEntry& e : entries)
            old = e.path == path ? &e : old;
        const std::vector<std::string> allowed = {"disk full", "directory full",
                                                  "file is locked: " + name,
                                                  "a directory with this name exists: " + name};
        // The old entry and its record are taken before the write, which may reuse both its slot
        // and its sectors.
        const DirEntry replaced = old ? *old : DirEntry{};
        const DeletedFile record = old ? recordOf(replaced) : DeletedFile{};
        if (!attempt([&] { fs_->writeFile(directory, name, contents, {}); }, allowed)) return;
        // Recorded before the sweep, which drops the record at once if the new file took over the
        // slot and marks it if it took over sectors.
        if (old) rememberDeleted(replaced, record);
        files_[path] = contents;
        sweepDeleted();
    }

    void remove() {
        const auto entries = live(true);
        if (entries.empty()) return;
        const DirEntry e = pickFrom(entries);
        const DeletedFile record = recordOf(e);
        const bool done = attempt([&] { fs_->deleteFile(e); },
                                  {"file is locked: " + e.fileName, "directory not empty"});
        if (!done) return;
        rememberDeleted(e, record);
        files_.erase(e.path);
        directories_.erase(e.path);
        sweepDeleted();
    }

    void undelete() {
        std::vector<DirEntry> candidates;
        for (const DirEntry& e : fs_->listDirectory(true)) {
            // Deleted entries without a record, such as directories, are passed over because the
            // model could not say what to expect.
            if (e.isDeleted && deleted_.contains({e.dirLocation, e.entryIndex})) {
                candidates.push_back(e);
            }
        }
        if (candidates.empty()) return;
        const DirEntry e = pickFrom(candidates);
        const bool done =
            attempt([&] { fs_->undeleteFile(e); },
                    {"a file with this name exists", "cannot undelete, sector chain is broken",
                     "cannot undelete, sectors were reused"});
        if (!done) return;
        // A copy, because the sweep erases the record once the slot is live again.
        const DeletedFile file = deleted_.at({e.dirLocation, e.entryIndex});
        const DirEntry restored = entryNamed(fs_->listDirectory(false), file.path);
        if (!file.overwritten) {
            files_[file.path] = file.contents;
            return sweepDeleted();
        }
        // Sectors that served another file and were freed again hold whatever it left there:
        // such a file is restored as a chain, but not as the file it was. Delete it again.
        fs_->deleteFile(restored);
        sweepDeleted();
    }

    void rename() {
        const auto entries = live(false);
        if (entries.empty()) return;
        const DirEntry e = pickFrom(entries);
        const std::string name =
            pickFrom(std::vector<std::string>(std::begin(names), std::end(names)));
        // A lock is not among the allowed refusals, so a locked file has to be renamed like any
        // other.
        if (!attempt([&] { fs_->renameFile(e, name); },
                     {"a file with this name exists: " + name})) {
            return;
        }
        const std::string directory = e.path.substr(0, e.path.size() - e.fileName.size());
        Bytes contents = files_.at(e.path);
        files_.erase(e.path);
        files_[directory + name] = contents;
    }

    void makeDirectory() {
        if (!fs_->hasSubdirectories()) return;
        const std::string parent = randomDirectory();
        const std::string name = pickFrom(std::vector<std::string>{"SUB", "GAMES", "D", "TOOLS"});
        const bool done = attempt([&] { fs_->makeDirectory(parent, name, {}); },
                                  {"a file with this name exists: " + name, "directory full",
                                   "disk full (a directory needs 8 contiguous sectors)"});
        if (!done) return;
        directories_.insert(join(parent, name));
        sweepDeleted();
    }

    void toggleLock() {
        const auto entries = live(false);
        if (entries.empty()) return;
        const DirEntry e = pickFrom(entries);
        // A directory sector holds eight 16-byte entries, and location 0 stands for the root.
        // Index 19 in the root is slot 3 of its third sector, at byte 48.
        const std::uint32_t sector =
            e.dirLocation == 0 ? dos2RootSectors(disk_.image(), disk_.variant())[e.entryIndex / 8]
                               : e.dirLocation + e.entryIndex / 8;
        // Flips the lock bit straight in the image, past the engine, which must notice it on the
        // next change.
        disk_.sector(sector)[(e.entryIndex % 8) * 16] ^= 0x20;
    }

    void clear() {
        fs_->clearFreeSpace();
        // Clearing wipes free sectors, those of deleted files among them, so none can be expected
        // back with its old contents.
        for (auto& item : deleted_)
            item.second.overwritten = true;
        sweepDeleted();
    }

    Dos2Builder disk_;
    std::unique_ptr<Dos2Fs> fs_;
    std::mt19937 rng_;
    std::map<std::string, Bytes> files_;
    std::set<std::string> directories_;
    // Keyed by slot, since two deleted files can have had the same path.
    std::map<SlotKey, DeletedFile> deleted_;
};

class Dos2Random : public ::testing::TestWithParam<Volume> {};

TEST_P(Dos2Random, LongSequencesKeepTheVolumeConsistent) {
    constexpr int steps = 250;
    const Volume& volume = GetParam();
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(std::string("volume ") + volume.label + ", seed " + std::to_string(seed));
        RandomRun run(volume, seed);
        // Stops at the first failure, after which model and volume may disagree and later steps
        // would only report consequences.
        for (int step = 0; step < steps && !HasFailure(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            run.step();
            run.verifyAgainstModel(run.fs());
        }
        // The volume is also written out and read into a separate image, which shows that nothing
        // the checks rely on lives only in the engine's memory.
        DiskImage reloaded;
        reloaded.loadBytes(run.disk().atrBytes());
        const Dos2Fs again(reloaded, volume.variant);
        run.verifyAgainstModel(again);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, Dos2Random, ::testing::ValuesIn(volumes), [](const auto& info) {
    // GoogleTest allows only letters, digits and underscores in these names, so the dashes of the
    // labels are replaced.
    std::string name = info.param.label;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

}  // namespace
}  // namespace atr::test
