// Long seeded random sequences of SpartaFs operations against a model of the tree. After every
// step the checker must find the disk consistent; the files must read back as the model says,
// also from a fresh image loaded from toBytes(). A failure names the seed and the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>

#include "fs/sparta/sparta_fs.h"
#include "support/error_of.h"
#include "support/sparta_builder.h"
#include "support/sparta_check.h"

namespace atr {
namespace {

using test::errorOf;

// Drives SpartaFs with random operations and mirrors them in a model: files_ holds contents by
// path, directories_ the directory paths and deleted_ what an undelete should bring back. A step
// works out from the current listing which refusals are allowed, runs the operation, mostly
// through attempt, and changes the model only after a success. generation_ counts allocations and
// so tells whether a deleted entry's sectors must still be untouched. fs_ works on image_, so
// taking a snapshot, restoring it and reloading all go through image_.data.
const char* const fileNames[] = {"A", "B.COM", "DATA.DAT", "GAME.XEX", "X1", "Z.DOS", "D1"};
// "A" and "D1" are in both lists, so files and directories run into each other's names.
const char* const directoryNames[] = {"D1", "D2", "SUB", "GAMES", "A"};
// New entries go only into directories less deep than this, so no path has more than three parts.
constexpr int deepestParent = 3;

// An entry of the root gives "", which is also the root's own path in this model, so
// join(parentOf(path), name) works at every level.
std::string parentOf(const std::string& path) {
    const std::size_t cut = path.rfind('\\');
    return cut == std::string::npos ? "" : path.substr(0, cut);
}

std::string join(const std::string& directory, const std::string& name) {
    return directory.empty() ? name : directory + "\\" + name;
}

// The root is 0, "D1" is 1 and "D1\SUB" is 2.
int depthOf(const std::string& path) {
    return path.empty() ? 0 : 1 + static_cast<int>(std::count(path.begin(), path.end(), '\\'));
}

// One run on one disk with one seed. All random choices come from rng_, so the same geometry, seed
// and number of steps repeat the same operations.
class RandomRun {
public:
    // The builder only supplies an empty formatted disk, which matches the empty model.
    RandomRun(std::uint16_t sectorSize, std::uint32_t sectorCount, std::uint32_t seed)
        : rng_(seed), builder_(sectorSize, sectorCount), sectorSize_(sectorSize) {
        image_ = builder_.image();
        fs_ = std::make_unique<SpartaFs>(image_);
    }

    void run(int steps) {
        for (int step = 0; step < steps; ++step) {
            // Made before the step runs, so it names the action of the step before; the checks
            // below add the current one.
            SCOPED_TRACE("step " + std::to_string(step) + ": " + lastAction_);
            doOneStep();
            // A failed ASSERT only leaves the function it stands in, so the loop has to ask for it
            // after each helper.
            if (::testing::Test::HasFatalFailure()) return;
            ASSERT_EQ(test::checkSpartaDisk(image_), std::vector<std::string>{}) << lastAction_;
            // The checker runs after every step, but the files are read back only after steps 25,
            // 50 and so on.
            if (step % 25 == 24) compareWithModel(*fs_);
            if (::testing::Test::HasFatalFailure()) return;
        }
        DiskImage reloaded;
        reloaded.loadBytes(image_.toBytes());
        compareWithModel(SpartaFs(reloaded));
        // The same image is read a second time without SpartaFs, so a mistake it makes alike in
        // writing and reading still shows.
        compareWithPlainReader(reloaded);
    }

private:
    struct DeletedRecord {
        Bytes contents;
        bool isDirectory;
        std::uint64_t generation;  // allocations made before it was deleted
    };

    // Gives 0 to count - 1. The count must not be 0, where the subtraction would wrap round;
    // callers return first when their list is empty.
    std::uint32_t pick(std::uint32_t count) {
        return std::uniform_int_distribution<std::uint32_t>(0, count - 1)(rng_);
    }

    std::size_t randomSize() {
        // A map sector spends 4 bytes on links and 2 on each data sector: 62 data sectors with
        // 128-byte sectors, 126 with 256.
        const std::size_t perMap = (sectorSize_ - 4) / 2;
        const std::uint32_t kind = pick(100);
        // From an empty file up to exactly two full sectors.
        if (kind < 50) return pick(2 * sectorSize_ + 1);
        // Up to one byte more than two full maps hold. With 128-byte sectors that is 15873 bytes,
        // where the last byte needs a third map sector.
        if (kind < 80) return pick(static_cast<std::uint32_t>(2 * perMap * sectorSize_ + 2));
        if (kind < 97) return pick(40000);
        // On the smallest disk, 720 x 128 or 92160 bytes, the largest of these cannot fit, so
        // "disk full" gets its turn.
        return pick(image_.sectorCount > 10000 ? 1200000 : 100000);
    }

    Bytes randomBytes(std::size_t size) {
        Bytes bytes(size);
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(pick(256));
        return bytes;
    }

    std::string randomDirectory() {
        // The root is a candidate from the start, so the list is never empty.
        std::vector<std::string> candidates{""};
        for (const std::string& directory : directories_) {
            if (depthOf(directory) < deepestParent) candidates.push_back(directory);
        }
        return candidates[pick(static_cast<std::uint32_t>(candidates.size()))];
    }

    // Asks the driver, not the model, because the callers need the entry's location and type as
    // they are on the disk.
    std::optional<DirEntry> liveEntry(const std::string& path) const {
        for (const DirEntry& entry : fs_->listDirectory(false)) {
            if (entry.path == path) return entry;
        }
        return std::nullopt;
    }

    void doOneStep() {
        const std::uint32_t kind = pick(100);
        // attempt compares with this copy and restores it, so it must be taken before the step
        // touches the disk.
        snapshot_ = image_.data;
        // The limits add up: 40 percent writes, 11 mkdir, 21 deletes, 13 undeletes, 10 renames, 3
        // clears and 2 reloads.
        if (kind < 40) return writeStep();
        if (kind < 51) return makeDirectoryStep();
        if (kind < 72) return deleteStep();
        if (kind < 85) return undeleteStep();
        if (kind < 95) return renameStep();
        if (kind < 98) return clearStep();
        reloadStep();
    }

    // Runs an operation that may fail with one of `allowed`; "disk full" may leave the image
    // half changed (the driver saves nothing then), every other refusal must leave it unchanged.
    bool attempt(const std::function<void()>& operation, std::set<std::string> allowed) {
        const std::string message = errorOf(operation);
        if (message == "no error") return true;
        // With an empty set every refusal is a failure: the operation had to work.
        EXPECT_TRUE(allowed.count(message)) << lastAction_ << ": " << message;
        if (message != "disk full") {
            EXPECT_TRUE(image_.data == snapshot_) << lastAction_;
        }
        // Undoes a write that ran out of space halfway, so that the disk fits the unchanged model
        // again. fs_ stays in use across this and must go by the image's new bytes.
        image_.data = snapshot_;
        return false;
    }

    void writeStep() {
        const std::string directory = randomDirectory();
        const std::string name = fileNames[pick(std::size(fileNames))];
        const std::string path = join(directory, name);
        const Bytes contents = randomBytes(randomSize());
        lastAction_ = "write " + path + " (" + std::to_string(contents.size()) + " bytes)";
        const auto old = liveEntry(path);
        std::set<std::string> allowed{"disk full", "directory full"};
        // Replaces the set instead of adding to it: the name clash must be reported even when the
        // disk is full as well.
        if (old && old->isDirectory) allowed = {"a directory with this name exists: " + name};
        if (!attempt(
                [&] {
                    fs_->writeFile(directory, name, contents, {2024, 5, 6, 7, 8, 9});
                },
                allowed)) {
            return;
        }
        // attempt also returns true when an operation that had to be refused went through; this
        // catches that case. The other steps do the same.
        ASSERT_FALSE(old && old->isDirectory) << lastAction_;
        // Replacing a file leaves its old version as a deleted entry. The contents must be saved
        // before the next line overwrites them, and the count before it goes up, which makes this
        // record stale at once because the new file may have taken its sectors.
        if (old) deleted_[{old->dirLocation, old->entryIndex}] = {files_[path], false, generation_};
        files_[path] = contents;
        ++generation_;
    }

    void makeDirectoryStep() {
        const std::string parent = randomDirectory();
        const std::string name = directoryNames[pick(std::size(directoryNames))];
        const std::string path = join(parent, name);
        lastAction_ = "mkdir " + path;
        const auto old = liveEntry(path);
        std::set<std::string> allowed{"disk full", "directory full"};
        if (old && !old->isDirectory) allowed = {"a file with this name exists: " + name};
        if (!attempt([&] { fs_->makeDirectory(parent, name, {}); }, allowed)) return;
        ASSERT_FALSE(old && !old->isDirectory) << lastAction_;
        // Making a directory that exists succeeds but must write nothing, and as nothing is
        // allocated the generation stays.
        if (old) {
            EXPECT_TRUE(image_.data == snapshot_) << lastAction_;
            return;
        }
        directories_.insert(path);
        ++generation_;
    }

    void deleteStep() {
        const auto entries = fs_->listDirectory(false);
        if (entries.empty()) return;
        const DirEntry entry = entries[pick(static_cast<std::uint32_t>(entries.size()))];
        lastAction_ = "delete " + entry.path;
        bool hasContents = false;
        for (const DirEntry& other : entries) {
            // Only live entries directly inside count. A directory that holds nothing but deleted
            // entries may be deleted.
            hasContents |= parentOf(other.path) == entry.path && entry.isDirectory;
        }
        std::set<std::string> allowed;
        if (hasContents) allowed = {"directory not empty"};
        if (!attempt([&] { fs_->deleteFile(entry); }, allowed)) return;
        ASSERT_FALSE(hasContents) << lastAction_;
        // The contents are copied before the next statement erases them. Deleting allocates
        // nothing, so generation_ stays and the record is fresh until the next write or new
        // directory.
        deleted_[{entry.dirLocation, entry.entryIndex}] = {
            entry.isDirectory ? Bytes{} : files_[entry.path], entry.isDirectory, generation_};
        entry.isDirectory ? directories_.erase(entry.path) : files_.erase(entry.path);
    }

    // A deleted entry undeletes with its old contents while nothing was allocated since; later,
    // its sectors may have gone to other files, and it may or may not come back.
    void undeleteStep() {
        std::vector<DirEntry> candidates;
        for (const DirEntry& entry : fs_->listDirectory(true)) {
            const auto record = deleted_.find({entry.dirLocation, entry.entryIndex});
            // A slot may have been taken by a new file since its record was made; the entry is
            // then live and the old record is passed over.
            if (!entry.isDeleted || record == deleted_.end()) continue;
            const bool fresh = record->second.generation == generation_;
            // Stale directories are left out, because their sectors may now hold something else
            // that would be read as entries.
            if (fresh || !record->second.isDirectory) candidates.push_back(entry);
        }
        if (candidates.empty()) return;
        const DirEntry entry = candidates[pick(static_cast<std::uint32_t>(candidates.size()))];
        const auto key = std::make_pair(entry.dirLocation, entry.entryIndex);
        // A copy, since the record is erased from deleted_ before its contents are used.
        const DeletedRecord record = deleted_.at(key);
        const bool fresh = record.generation == generation_;
        lastAction_ = std::string("undelete ") + (fresh ? "" : "stale ") + entry.path;
        const bool nameTaken = liveEntry(entry.path).has_value();
        std::set<std::string> allowed;
        if (nameTaken) allowed = {"a file with this name exists"};
        // A fresh entry whose name is free has no excuse and must come back; only a stale one may
        // be refused for its sectors.
        if (!fresh && !nameTaken) {
            allowed = {"cannot undelete, sectors were reused",
                       "cannot undelete, sector map is broken"};
        }
        if (!attempt([&] { fs_->undeleteFile(entry); }, allowed)) return;
        ASSERT_FALSE(nameTaken) << lastAction_;
        deleted_.erase(key);
        // Its record is already gone, so this entry is not picked again unless its slot is used
        // and deleted anew.
        if (!fresh) {
            // What came back is another file's sectors; delete it again to keep the model exact.
            fs_->deleteFile(*liveEntry(entry.path));
            return;
        }
        if (record.isDirectory) {
            directories_.insert(entry.path);
        } else {
            // generation_ stays here too: entries deleted since the last allocation were live
            // together, so they share no sectors and bringing one back does not spoil the others.
            files_[entry.path] = record.contents;
        }
    }

    void renameStep() {
        const auto entries = fs_->listDirectory(false);
        if (entries.empty()) return;
        const DirEntry entry = entries[pick(static_cast<std::uint32_t>(entries.size()))];
        // Files and directories each draw from their own list, but the shared names can still
        // clash.
        const std::string name = entry.isDirectory ? directoryNames[pick(std::size(directoryNames))]
                                                   : fileNames[pick(std::size(fileNames))];
        const std::string path = join(parentOf(entry.path), name);
        lastAction_ = "rename " + entry.path + " to " + name;
        // Renaming an entry to the name it has is no clash and must succeed.
        const bool taken = path != entry.path && liveEntry(path).has_value();
        std::set<std::string> allowed;
        if (taken) allowed = {"a file with this name exists: " + name};
        if (!attempt([&] { fs_->renameFile(entry, name); }, allowed)) return;
        ASSERT_FALSE(taken) << lastAction_;
        moveInModel(entry.path, path, entry.isDirectory);
    }

    void moveInModel(const std::string& from, const std::string& to, bool isDirectory) {
        // Without this, the erase below would drop a file renamed to its own name.
        if (from == to) return;
        if (!isDirectory) {
            files_[to] = files_[from];
            files_.erase(from);
            return;
        }
        // Renaming D1 to D2 turns "D1\A" into "D2" plus "\A".
        const auto moved = [&](const std::string& path) {
            return path == from ? to : to + path.substr(from.size());
        };
        const auto inside = [&](const std::string& path) {
            // The backslash matters: a directory "D1" must not claim a path such as "D10\A".
            return path == from || path.rfind(from + "\\", 0) == 0;
        };
        // Map and set keys cannot be changed in place, so both are built anew and swapped in.
        std::map<std::string, Bytes> files;
        for (const auto& [path, contents] : files_)
            files[inside(path) ? moved(path) : path] = contents;
        std::set<std::string> directories;
        for (const auto& path : directories_)
            directories.insert(inside(path) ? moved(path) : path);
        files_ = std::move(files);
        directories_ = std::move(directories);
    }

    void clearStep() {
        lastAction_ = "clearFreeSpace";
        const std::uint32_t freeBefore = fs_->freeSectors();
        // Called without attempt, as no refusal is allowed: an exception ends the test.
        fs_->clearFreeSpace();
        // Sectors of deleted files already count as free, so clearing must not change the number.
        EXPECT_EQ(fs_->freeSectors(), freeBefore);
        for (const DirEntry& entry : fs_->listDirectory(true))
            EXPECT_FALSE(entry.isDeleted);
        // No deleted entry is left on the disk, so a kept record could only match a later,
        // unrelated one in the same slot.
        deleted_.clear();
    }

    void reloadStep() {
        lastAction_ = "reload";
        DiskImage reloaded;
        reloaded.loadBytes(image_.toBytes());
        // The bytes are copied into image_ and the new fs_ is built on that, because reloaded ends
        // with this function.
        image_.data = reloaded.data;
        fs_ = std::make_unique<SpartaFs>(image_);
    }

    void compareWithModel(const FileSystem& fs) const {
        std::map<std::string, Bytes> files;
        std::set<std::string> directories;
        for (const DirEntry& entry : fs.listDirectory(false)) {
            ASSERT_FALSE(entry.isDamaged) << entry.path;
            if (entry.isDirectory) {
                directories.insert(entry.path);
            } else {
                files[entry.path] = fs.readFile(entry);
            }
        }
        EXPECT_EQ(directories, directories_);
        // Equal counts, and every model file found with equal contents below, mean that the disk
        // has no extra file either.
        ASSERT_EQ(files.size(), files_.size());
        for (const auto& [path, contents] : files_) {
            // Compared inside a bool, so a mismatch prints the path and not up to a megabyte of
            // bytes.
            EXPECT_TRUE(files.count(path) && files.at(path) == contents) << path;
        }
    }

    void compareWithPlainReader(const DiskImage& image) const {
        std::size_t count = 0;
        for (const auto& record : test::readSpartaFiles(image)) {
            ++count;
            if (record.isDirectory) {
                EXPECT_TRUE(directories_.count(record.path)) << record.path;
            } else {
                EXPECT_TRUE(files_.count(record.path) && files_.at(record.path) == record.contents)
                    << record.path;
            }
        }
        // The loop finds entries the model lacks; the count finds those the disk lacks.
        EXPECT_EQ(count, files_.size() + directories_.size());
    }

    std::mt19937 rng_;
    test::SpartaBuilder builder_;
    std::uint32_t sectorSize_;
    DiskImage image_;
    // Declared after image_, so it is destroyed before the image it works on.
    std::unique_ptr<SpartaFs> fs_;
    Bytes snapshot_;
    std::string lastAction_ = "start";
    std::map<std::string, Bytes> files_;
    std::set<std::string> directories_;
    // Keyed by the entry's place on the disk, not its path, so records survive renames and several
    // deleted entries of one name stay apart.
    std::map<std::pair<std::uint32_t, std::uint32_t>, DeletedRecord> deleted_;
    std::uint64_t generation_ = 0;
};

struct RandomCase {
    std::uint16_t sectorSize;
    std::uint32_t sectorCount;
    int steps;
};

class SpartaRandom : public ::testing::TestWithParam<RandomCase> {};

TEST_P(SpartaRandom, OperationSequencesKeepTheDiskConsistent) {
    const RandomCase c = GetParam();
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        // Names geometry and seed, which together with the step count are all that is needed to
        // repeat a run.
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(c.sectorCount) + " x " +
                     std::to_string(c.sectorSize));
        RandomRun(c.sectorSize, c.sectorCount, seed).run(c.steps);
        if (HasFatalFailure()) return;
    }
}

// The sizes vary how many sectors the bitmap needs: one for 720 x 128, but four for 4000 x 128.
// 65535 is the largest sector number a 16-bit map entry can hold, and those two disks also get the
// files of up to 1.2 million bytes.
INSTANTIATE_TEST_SUITE_P(Geometries, SpartaRandom,
                         ::testing::Values(RandomCase{128, 720, 400}, RandomCase{256, 1440, 400},
                                           RandomCase{128, 4000, 300}, RandomCase{128, 65535, 150},
                                           RandomCase{256, 65535, 150}),
                         [](const auto& info) {
                             // Gives names such as "720x128". GoogleTest needs them unique and
                             // made of letters, digits and underscores.
                             return std::to_string(info.param.sectorCount) + "x" +
                                    std::to_string(info.param.sectorSize);
                         });

}  // namespace
}  // namespace atr
