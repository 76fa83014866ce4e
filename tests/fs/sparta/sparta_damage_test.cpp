// Seeded random damage to the boot fields, bitmap, maps and directories of a built disk: every
// operation either works or fails with one of the engine's own messages, never with a crash, a
// hang or an access outside the image (the sanitizer build runs this too).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "fs/sparta/sparta_fs.h"
#include "support/sparta_builder.h"
#include "support/sparta_check.h"

namespace atr {
namespace {

// Damages copies of a built SpartaDOS disk with seeded random bytes, runs the file system's
// operations on them and judges the outcome. The first test lets an operation succeed or throw an
// AtrError whose text starts with an entry of this list. The second ignores refusals and compares
// the checker's problems before and after each change that succeeded. A seed gets its own
// generator and its own copy of the pristine image, so the seed shown in the trace replays alone.
const char* const engineMessages[] = {
    "damaged sector map",
    "damaged directory",
    "file is shorter than its directory entry",
    "is a directory",
    "directory not found: ",
    "disk full",
    "directory full",
    "file too large",
    "file is locked: ",
    "a directory with this name exists: ",
    "a file with this name exists",
    "file already deleted",
    "directory not empty",
    "file is not deleted",
    "cannot undelete, sector map is broken",
    "cannot undelete, sectors were reused",
    "SpartaDOS 1.1 disks are read-only",
    "directory entry not found",
    "the disk is damaged: ",
};

// Only the start of the text is compared, so entries ending in ": " match whatever name follows,
// and "a file with this name exists" covers both the bare message and the one with a name.
bool isEngineMessage(const std::string& message) {
    for (const char* known : engineMessages) {
        if (message.rfind(known, 0) == 0) return true;
    }
    return false;
}

// No exception counts as a pass. An exception of another type is not caught here, so it ends the
// test as a failure.
void expectEngineErrorsOnly(const std::function<void()>& action, const std::string& what) {
    try {
        action();
    } catch (const AtrError& error) {
        EXPECT_TRUE(isEngineMessage(error.what())) << what << ": " << error.what();
    }
}

test::SpartaBuilder treeDisk(std::uint16_t sectorSize) {
    test::SpartaBuilder disk(sectorSize, 720);
    disk.addFile("DOS.SYS", Bytes(3000, 0x11));
    disk.addDirectory("GAMES");
    disk.addDirectory("GAMES\\OLD");
    disk.addFile("GAMES\\OLD\\PACMAN.XEX", Bytes(9000, 0x22));
    disk.addFile("GAMES\\GONE.COM", Bytes(700, 0x33), {}, 0x10);
    // F0 is empty and F11 has 550 bytes. With OLD and GONE.COM that makes 14 entries in GAMES,
    // enough to spread the directory over several 128-byte sectors.
    for (int i = 0; i < 12; ++i)
        disk.addFile("GAMES\\F" + std::to_string(i), Bytes(i * 50, 0x44));
    disk.addFile("README", Bytes(200, 0x55), {}, 0x09);
    return disk;
}

// The sectors worth damaging: boot sector, bitmap, maps and directory sectors.
std::vector<std::uint32_t> structureSectors(const test::SpartaBuilder& disk) {
    std::vector<std::uint32_t> sectors{1, 4};
    for (const char* path : {"", "GAMES", "GAMES\\OLD"}) {
        for (const std::uint32_t n : disk.mapSectors(path))
            sectors.push_back(n);
        for (const std::uint32_t n : disk.dataSectors(path))
            sectors.push_back(n);
    }
    // Of these files only the map sectors are taken, since a changed byte in their data breaks no
    // structure.
    for (const char* path : {"DOS.SYS", "GAMES\\OLD\\PACMAN.XEX", "GAMES\\GONE.COM"}) {
        for (const std::uint32_t n : disk.mapSectors(path))
            sectors.push_back(n);
    }
    return sectors;
}

// If the first listing throws, entries stays empty and the loops do nothing, but the writes,
// mkdir, clear and second listing still run.
void exerciseEverything(SpartaFs& fs) {
    std::vector<DirEntry> entries;
    expectEngineErrorsOnly([&] { entries = fs.listDirectory(true); }, "list");
    for (const DirEntry& entry : entries) {
        expectEngineErrorsOnly([&] { fs.readFile(entry); }, "read " + entry.path);
    }
    expectEngineErrorsOnly([&] { fs.writeFile("", "NEW.COM", Bytes(5000, 1), {}); }, "write");
    expectEngineErrorsOnly([&] { fs.writeFile("GAMES", "F3", Bytes(300, 2), {}); }, "replace");
    expectEngineErrorsOnly([&] { fs.makeDirectory("GAMES\\OLD", "DEEP", {}); }, "mkdir");
    for (const DirEntry& entry : entries) {
        // Both methods share one signature, so a member pointer can choose between them.
        const auto action = entry.isDeleted ? &SpartaFs::undeleteFile : &SpartaFs::deleteFile;
        expectEngineErrorsOnly([&] { (fs.*action)(entry); }, "change " + entry.path);
        // This uses the entry as it was before the line above, so after a successful delete the
        // driver gets an outdated entry and must still answer with a known message.
        expectEngineErrorsOnly([&] { fs.renameFile(entry, "RENAMED"); }, "rename " + entry.path);
    }
    expectEngineErrorsOnly([&] { fs.clearFreeSpace(); }, "clear");
    expectEngineErrorsOnly([&] { fs.listDirectory(true); }, "list again");
}

TEST(SpartaDamage, RandomDamageGivesOnlyEngineErrors) {
    for (const std::uint16_t sectorSize : {128, 256}) {
        test::SpartaBuilder pristine = treeDisk(sectorSize);
        // Taken before any damage, because the walk follows the disk's own maps.
        const std::vector<std::uint32_t> targets = structureSectors(pristine);
        for (std::uint32_t seed = 1; seed <= 150; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(sectorSize));
            std::mt19937 rng(seed);
            DiskImage image = pristine.image();
            const int damages = 1 + static_cast<int>(rng() % 6);
            for (int i = 0; i < damages; ++i) {
                const auto bytes = image.sector(targets[rng() % targets.size()]);
                // The range comes from the sector itself, so the write stays inside it whatever
                // its length.
                const std::size_t offset = rng() % bytes.size();
                // Small values point at real sectors more often than random bytes would.
                bytes[offset] = static_cast<std::uint8_t>(rng() % 2 ? rng() : rng() % 16);
            }
            // Built outside expectEngineErrorsOnly: opening a damaged disk must not throw at all.
            SpartaFs fs(image);
            exerciseEverything(fs);
            if (HasFailure()) return;
        }
    }
}

// Whatever damage a disk had before, a change that succeeds adds no problem that the checker did
// not find before it: it never writes through a structure into another.
TEST(SpartaDamage, SuccessfulChangesAddNoProblems) {
    // Even numbers go to the root and odd ones to GAMES, with sizes from 100 to 2200 bytes.
    test::SpartaBuilder original(128, 720);
    original.addDirectory("GAMES");
    for (int n = 0; n < 8; ++n) {
        original.addFile((n % 2 ? "GAMES\\F" : "F") + std::to_string(n),
                         Bytes(100 + n * 300, static_cast<std::uint8_t>(n)));
    }
    original.addFile("GONE", Bytes(300, 9), {}, 0x10);
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        DiskImage image = original.image();
        std::mt19937 rng(seed);
        for (int hit = 0; hit < 4; ++hit) {  // the bitmap, maps, directories and some data
            // Half of the bytes are below 48, so that, read as sector numbers, they mostly fall
            // among the sectors 4 to 43 being hit.
            image.sector(4 + rng() % 40)[rng() % 128] =
                static_cast<std::uint8_t>(rng() % 2 ? rng() % 48 : rng());
        }
        SpartaFs fs(image);
        // The changes run in this order on one image, so each starts from what the earlier ones
        // left.
        const std::function<void()> changes[] = {
            [&] { fs.writeFile("", "NEW.DAT", Bytes(2000, 1), {}); },
            [&] { fs.writeFile("GAMES", "NEW.DAT", Bytes(300, 2), {}); },
            [&] { fs.makeDirectory("", "NEWDIR", {}); },
            [&] { fs.deleteFile(fs.listDirectory(false).at(2)); },
            [&] {
                // Only the first deleted entry is tried. With none, the change does nothing and
                // counts as a success.
                for (const DirEntry& entry : fs.listDirectory(true)) {
                    if (entry.isDeleted) return fs.undeleteFile(entry);
                }
            },
            [&] { fs.clearFreeSpace(); },
        };
        for (const auto& change : changes) {
            // Taken anew for each change, so problems left by an earlier one, even one that failed
            // halfway, are not charged to this one.
            const std::vector<std::string> before = test::checkSpartaDisk(image);
            try {
                change();
            } catch (const std::exception&) {
                // Wider than AtrError because at(2) throws std::out_of_range when damage leaves
                // fewer than three entries.
                continue;
            }
            for (const std::string& problem : test::checkSpartaDisk(image)) {
                EXPECT_NE(std::find(before.begin(), before.end(), problem), before.end())
                    << problem;
            }
        }
    }
}

}  // namespace
}  // namespace atr
