// Seeded random damage to the system sectors of a built disk of every engine: every operation
// either works or fails with an AtrError (for an engine that lists its messages, one of its
// own), never with a crash, a hang or an access outside the image (the sanitizer build runs
// this too).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <random>

#include "fs/boot/boot_fs.h"
#include "fs/dos2/dos2_fs.h"
#include "fs/dos4/dos4_fs.h"
#include "fs/dosxe/dosxe_fs.h"
#include "fs/dosxe/dosxe_sample_disk.h"
#include "fs/sparta/sparta_fs.h"
#include "nodos/nodos_disk_fixture.h"
#include "support/dos2_builder.h"
#include "support/dos2_check.h"
#include "support/dos4_builder.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"
#include "support/sparta_builder.h"
#include "support/sparta_check.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

using Damage = std::function<void(DiskImage&, std::mt19937&)>;
// An engine on the damaged image, or nullptr when it does not take the disk any more.
using Opener = std::function<std::unique_ptr<FileSystem>(DiskImage&)>;
// The problems that the engine's consistency checker finds.
using Checker = std::function<std::vector<std::string>(const DiskImage&)>;

// What one row starts from and how it is damaged, opened and judged.
struct Sample {
    DiskImage image;
    Damage damage;
    std::vector<Opener> engines;           // each in turn, on the same image
    std::string directory;                 // where a file is written and a directory made
    std::vector<std::string> ownMessages;  // how the engine's messages begin; empty: any
    std::size_t largestRead = std::numeric_limits<std::size_t>::max();
    std::uint32_t fewestOpened = 0;  // engine runs that must happen, so damage hides no disk
    Checker check;                   // for engines that have a checker
};

struct DamageCase {
    const char* name;
    std::uint32_t seeds;
    std::function<Sample()> sample;
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

std::uint32_t below(std::mt19937& rng, std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
}

// DOS 2 family: the VTOC and directory sectors are hit hard, the data sectors' trailers now and
// then; the engine of the variant the VTOC now claims runs, then the one the disk was built as.
Sample dos2Sample(Dos2Variant variant, std::uint16_t sectorSize, std::uint32_t sectorCount,
                  std::uint32_t clusterSize) {
    Dos2Builder disk(variant, sectorSize, sectorCount, clusterSize);
    const bool directories = variant == Dos2Variant::MyDos;
    if (directories) {
        disk.addDirectory("DIR");
        disk.addDirectory("DIR\\SUB");
    }
    for (int n = 0; n < 12; ++n) {
        const std::string dir =
            directories && n % 3 == 1 ? "DIR\\" : (directories && n % 3 == 2 ? "DIR\\SUB\\" : "");
        disk.addFile(dir + "F" + std::to_string(n), patternBytes(100 + n * 400, n));
    }
    disk.deleteEntry("F3");

    Sample sample;
    sample.image = disk.image();
    sample.damage = [sectorCount](DiskImage& image, std::mt19937& rng) {
        for (int hit = 0; hit < 40; ++hit) {
            const bool trailer = hit % 4 == 0;
            const auto bytes =
                image.sector(trailer ? 1 + below(rng, sectorCount) : 352 + below(rng, 17));
            const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
            bytes[trailer ? size - 1 - below(rng, 3) : below(rng, size)] =
                static_cast<std::uint8_t>(below(rng, 256));
        }
    };
    sample.engines = {
        [](DiskImage& image) -> std::unique_ptr<FileSystem> {
            const auto claimed = detectDos2Variant(image);
            if (!claimed) return nullptr;
            return std::make_unique<Dos2Fs>(image, *claimed);
        },
        [variant](DiskImage& image) { return std::make_unique<Dos2Fs>(image, variant); },
    };
    sample.directory = "DIR";
    // Left out of the checker's findings: a short sector inside a chain, as DOS 2 leaves an
    // appended file and an undelete restores it; and sectors kept used that the checker finds no
    // owner for, where the engine took junk behind a directory flag for entries (space lost,
    // nothing overwritten).
    sample.check = [variant](const DiskImage& image) {
        DiskImage copy = image;
        std::vector<std::string> problems = checkDos2(Dos2Fs(copy, variant));
        std::erase_if(problems, [](const std::string& problem) {
            return problem.find(" has count byte ") != std::string::npos ||
                   problem.ends_with(" is marked used but nothing owns it");
        });
        return problems;
    };
    return sample;
}

// SpartaDOS: one to six hits on the boot sector, the bitmap, maps and directories, with small
// values often, as they point at real sectors more often than random bytes do.
Sample spartaSample(std::uint16_t sectorSize) {
    SpartaBuilder disk(sectorSize, 720);
    disk.addFile("DOS.SYS", Bytes(3000, 0x11));
    disk.addDirectory("GAMES");
    disk.addDirectory("GAMES\\OLD");
    disk.addFile("GAMES\\OLD\\PACMAN.XEX", Bytes(9000, 0x22));
    disk.addFile("GAMES\\GONE.COM", Bytes(700, 0x33), {}, 0x10);
    for (int i = 0; i < 12; ++i)
        disk.addFile("GAMES\\F" + std::to_string(i), Bytes(i * 50, 0x44));
    disk.addFile("README", Bytes(200, 0x55), {}, 0x09);

    std::vector<std::uint32_t> targets{1, 4};
    const auto take = [&](const std::vector<std::uint32_t>& sectors) {
        targets.insert(targets.end(), sectors.begin(), sectors.end());
    };
    for (const char* directory : {"", "GAMES", "GAMES\\OLD"}) {
        take(disk.mapSectors(directory));
        take(disk.dataSectors(directory));
    }
    for (const char* file : {"DOS.SYS", "GAMES\\OLD\\PACMAN.XEX", "GAMES\\GONE.COM"})
        take(disk.mapSectors(file));

    Sample sample;
    sample.image = disk.image();
    sample.damage = [targets](DiskImage& image, std::mt19937& rng) {
        const int damages = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < damages; ++i) {
            const auto bytes = image.sector(targets[rng() % targets.size()]);
            const std::size_t offset = rng() % bytes.size();
            bytes[offset] = static_cast<std::uint8_t>(rng() % 2 ? rng() : rng() % 16);
        }
    };
    sample.engines = {[](DiskImage& image) { return std::make_unique<SpartaFs>(image); }};
    sample.directory = "GAMES";
    sample.ownMessages = {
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
    sample.check = checkSpartaDisk;
    return sample;
}

// DOS 4: bytes of the six directory entries and of the cluster links.
Sample dos4Sample() {
    Dos4Builder disk(128, 720, 6, 66, 1);
    for (int i = 0; i < 6; ++i)
        disk.addFile("F" + std::to_string(i), "", patternBytes(900, i));
    Sample sample;
    sample.image = disk.image();
    sample.damage = [](DiskImage& image, std::mt19937& rng) {
        for (int hit = 0; hit < 8; ++hit) {
            const auto value = static_cast<std::uint8_t>(rng());
            if (hit % 2) {
                image.sector(349)[rng() % 96] = value;
            } else {
                image.sector(360)[8 + rng() % 120] = value;
            }
        }
    };
    sample.engines = {[](DiskImage& image) -> std::unique_ptr<FileSystem> {
        const auto layout = detectDos4Layout(image);
        if (!layout) return nullptr;
        return std::make_unique<Dos4Fs>(image, *layout);
    }};
    sample.largestRead = 256 * 768;
    sample.fewestOpened = 20;
    return sample;
}

// DOS XE: bytes of the allocation header, the directories and the maps (clusters 4 to 15).
Sample dosXeSample(std::uint16_t sectorSize) {
    Sample sample;
    sample.image = DosXeSampleDisk(sectorSize).disk.image();
    sample.damage = [](DiskImage& image, std::mt19937& rng) {
        for (int hit = 0; hit < 16; ++hit) {
            const std::uint32_t cluster = 4 + rng() % 12;
            const std::uint32_t offset = rng() % 256;  // a cluster is 256 bytes
            const auto value = static_cast<std::uint8_t>(rng());
            if (image.sectorSize == 256) {
                image.sector(cluster)[offset] = value;
            } else {
                image.sector(2 * cluster + offset / 128)[offset % 128] = value;
            }
        }
    };
    sample.engines = {[](DiskImage& image) -> std::unique_ptr<FileSystem> {
        if (!isDosXeDisk(image)) return nullptr;
        return std::make_unique<DosXeFs>(image);
    }};
    sample.directory = "SUB";
    sample.largestRead = 65535u * 250u + 255u;
    sample.fewestOpened = 10;
    return sample;
}

// A NoDOS disk: any byte of the boot sectors, the loader and the program stream.
Sample noDosSample() {
    NoDosOptions options;
    options.showLoading = false;
    BuiltDisk built =
        buildDisk(XexBuilder().segment(0x2000, patternBytes(3000)).run(0x2000).bytes(), options);
    const std::uint32_t used = built.report.lastUsedSector;
    Sample sample;
    sample.image = built.image;
    sample.damage = [used](DiskImage& image, std::mt19937& rng) {
        const int damages = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < damages; ++i) {
            const auto bytes = image.sector(1 + rng() % used);
            bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
        }
    };
    sample.engines = {[](DiskImage& image) { return std::make_unique<BootFs>(image); }};
    return sample;
}

// Runs the action; an AtrError must be one of the engine's own messages when it lists them.
void expectOwnErrorsOnly(const Sample& sample, const std::string& what,
                         const std::function<void()>& action) {
    const std::string error = errorOf(action);
    if (error == "no error" || sample.ownMessages.empty()) return;
    const bool own =
        std::any_of(sample.ownMessages.begin(), sample.ownMessages.end(),
                    [&](const std::string& known) { return error.rfind(known, 0) == 0; });
    EXPECT_TRUE(own) << what << ": " << error;
}

void exerciseEverything(FileSystem& fs, const Sample& sample) {
    const auto attempt = [&](const std::string& what, const std::function<void()>& action) {
        expectOwnErrorsOnly(sample, what, action);
    };
    std::vector<DirEntry> entries;
    attempt("list", [&] { entries = fs.listDirectory(true); });
    for (const DirEntry& entry : entries) {
        attempt("read " + entry.path,
                [&] { EXPECT_LE(fs.readFile(entry).size(), sample.largestRead) << entry.path; });
    }
    attempt("free", [&] { fs.freeSectors(); });
    attempt("check", [&] { fs.checkConsistency(); });
    attempt("write", [&] { fs.writeFile("", "NEW.COM", patternBytes(5000), {}); });
    attempt("replace", [&] { fs.writeFile(sample.directory, "F3", patternBytes(300, 2), {}); });
    attempt("mkdir", [&] { fs.makeDirectory("", "NEWDIR", {}); });
    attempt("mkdir inside", [&] { fs.makeDirectory(sample.directory, "DEEP", {}); });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DirEntry& entry = entries[i];
        // Deleted entries are undeleted first; the other change is then tried on the same entry.
        const auto first = entry.isDeleted ? &FileSystem::undeleteFile : &FileSystem::deleteFile;
        const auto second = entry.isDeleted ? &FileSystem::deleteFile : &FileSystem::undeleteFile;
        attempt("change " + entry.path, [&] { (fs.*first)(entry); });
        attempt("change back " + entry.path, [&] { (fs.*second)(entry); });
        attempt("rename " + entry.path, [&] { fs.renameFile(entry, "R" + std::to_string(i % 3)); });
    }
    attempt("clear", [&] { fs.clearFreeSpace(); });
    attempt("list again", [&] { fs.listDirectory(true); });
}

class EngineDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(EngineDamage, EveryOperationWorksOrFailsWithAnError) {
    const Sample sample = GetParam().sample();
    std::uint32_t opened = 0;
    for (std::uint32_t seed = 1; seed <= GetParam().seeds && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        DiskImage image = sample.image;
        std::mt19937 rng(seed);
        sample.damage(image, rng);
        for (const Opener& open : sample.engines) {
            const std::unique_ptr<FileSystem> engine = open(image);
            if (!engine) continue;
            ++opened;
            exerciseEverything(*engine, sample);
        }
    }
    EXPECT_GE(opened, sample.fewestOpened);
}

// Whatever damage a disk had before, a change that succeeds adds no problem that the checker
// did not find before it: it never writes through one structure into another.
TEST_P(EngineDamage, SuccessfulChangesAddNoProblems) {
    const Sample sample = GetParam().sample();
    if (!sample.check) GTEST_SKIP() << "no checker for this engine";
    for (std::uint32_t seed = 1; seed <= GetParam().seeds && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        DiskImage image = sample.image;
        std::mt19937 rng(seed);
        sample.damage(image, rng);
        const std::unique_ptr<FileSystem> fs = sample.engines.back()(image);
        const std::function<void()> changes[] = {
            [&] { fs->writeFile("", "NEW.COM", patternBytes(2000), {}); },
            [&] { fs->writeFile(sample.directory, "F3", patternBytes(300, 2), {}); },
            [&] { fs->makeDirectory("", "NEWDIR", {}); },
            [&] { fs->deleteFile(fs->listDirectory(false).at(2)); },
            [&] {
                for (const DirEntry& entry : fs->listDirectory(true)) {
                    if (entry.isDeleted) return fs->undeleteFile(entry);
                }
            },
            [&] { fs->clearFreeSpace(); },
        };
        for (std::size_t n = 0; n < std::size(changes); ++n) {
            SCOPED_TRACE("change " + std::to_string(n));
            const std::vector<std::string> before = sample.check(image);

            try {
                changes[n]();
            } catch (const std::exception&) {  // AtrError, or too few entries for the change
                continue;
            }
            for (const std::string& problem : sample.check(image)) {
                EXPECT_NE(std::find(before.begin(), before.end(), problem), before.end())
                    << problem;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engines, EngineDamage,
    ::testing::Values(
        DamageCase{"dos1", 40, [] { return dos2Sample(Dos2Variant::Dos1, 128, 720, 1); }},
        DamageCase{"dos2", 40, [] { return dos2Sample(Dos2Variant::Dos2, 128, 720, 1); }},
        DamageCase{"dos25", 40, [] { return dos2Sample(Dos2Variant::Dos25, 128, 1040, 1); }},
        DamageCase{"mydos_sd", 40, [] { return dos2Sample(Dos2Variant::MyDos, 128, 720, 1); }},
        DamageCase{"mydos_dd", 40, [] { return dos2Sample(Dos2Variant::MyDos, 256, 1440, 1); }},
        DamageCase{"litedos", 40, [] { return dos2Sample(Dos2Variant::LiteDos, 128, 720, 4); }},
        DamageCase{"sparta_sd", 150, [] { return spartaSample(128); }},
        DamageCase{"sparta_dd", 150, [] { return spartaSample(256); }},
        DamageCase{"dos4", 200, dos4Sample},
        DamageCase{"dosxe_sd", 100, [] { return dosXeSample(128); }},
        DamageCase{"dosxe_dd", 100, [] { return dosXeSample(256); }},
        DamageCase{"nodos", 100, noDosSample}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace atr::test
