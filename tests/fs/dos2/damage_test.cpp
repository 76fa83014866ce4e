// Damaged volumes: whatever the bytes of the VTOC, the directories and the sector trailers say,
// the engine lists, reads and changes the disk or refuses with an AtrError; it never crashes,
// hangs or reaches outside the image (the sanitizer build runs these).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_test_util.h"
#include "support/dos2_builder.h"

namespace atr::test {
namespace {

Dos2Builder populated(Dos2Variant variant, std::uint16_t sectorSize, std::uint32_t sectorCount,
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
    return disk;
}

// Every operation, each allowed to fail only with an AtrError.
void exerciseEverything(Dos2Fs& fs) {
    auto tolerate = [](auto action) {
        try {
            action();
        } catch (const AtrError&) {
        }
    };
    std::vector<DirEntry> entries;
    tolerate([&] { entries = fs.listDirectory(true); });
    for (const DirEntry& e : entries)
        tolerate([&] { fs.readFile(e); });
    tolerate([&] { fs.freeSectors(); });
    for (std::size_t i = 0; i < entries.size() && i < 6; ++i) {
        tolerate([&] { fs.deleteFile(entries[i]); });
        tolerate([&] { fs.undeleteFile(entries[i]); });
        tolerate([&] { fs.renameFile(entries[i], "R" + std::to_string(i)); });
    }
    tolerate([&] { fs.writeFile("", "NEW.DAT", patternBytes(3000), {}); });
    tolerate([&] { fs.writeFile("DIR", "NEW.DAT", patternBytes(300), {}); });
    tolerate([&] { fs.makeDirectory("", "NEWDIR", {}); });
    tolerate([&] { fs.clearFreeSpace(); });
    tolerate([&] { fs.listDirectory(true); });
}

TEST(Dos2Damage, RandomlyCorruptedVolumesNeverCrash) {
    struct Volume {
        Dos2Variant variant;
        std::uint16_t sectorSize;
        std::uint32_t sectorCount;
        std::uint32_t clusterSize;
    };
    const Volume volumes[] = {
        {Dos2Variant::Dos2, 128, 720, 1},   {Dos2Variant::Dos25, 128, 1040, 1},
        {Dos2Variant::Dos1, 128, 720, 1},   {Dos2Variant::MyDos, 128, 720, 1},
        {Dos2Variant::MyDos, 256, 1440, 1}, {Dos2Variant::LiteDos, 128, 720, 4},
    };
    for (const Volume& volume : volumes) {
        const Dos2Builder original =
            populated(volume.variant, volume.sectorSize, volume.sectorCount, volume.clusterSize);
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE("variant " + std::to_string(static_cast<int>(volume.variant)) + ", seed " +
                         std::to_string(seed));
            Dos2Builder disk = original;
            std::mt19937 rng(seed);
            auto below = [&](std::uint32_t n) {
                return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
            };
            // Hit the system sectors hard and the data sectors' trailers now and then.
            for (int hit = 0; hit < 40; ++hit) {
                const std::uint32_t s =
                    hit % 4 == 0 ? 1 + below(volume.sectorCount) : 352 + below(17);
                auto bytes = disk.sector(s);
                const std::uint32_t at =
                    hit % 4 == 0 ? static_cast<std::uint32_t>(bytes.size()) - 1 - below(3)
                                 : below(static_cast<std::uint32_t>(bytes.size()));
                bytes[at] = static_cast<std::uint8_t>(below(256));
            }
            if (const auto variant = detectDos2Variant(disk.image())) {
                Dos2Fs fs(disk.image(), *variant);
                exerciseEverything(fs);
            }
            // Also as the variant it was built as, whatever the VTOC now says.
            Dos2Fs forced(disk.image(), volume.variant);
            exerciseEverything(forced);
        }
    }
}

// Whatever damage a volume had before, a change that succeeds adds no problem that the checker
// did not find before it: it never writes through a structure into another.
TEST(Dos2Damage, SuccessfulChangesAddNoProblems) {
    Dos2Builder original(Dos2Variant::MyDos);
    original.addDirectory("DIR");
    for (int n = 0; n < 8; ++n) {
        original.addFile((n % 2 ? "DIR\\F" : "F") + std::to_string(n),
                         patternBytes(100 + n * 300, n));
    }
    original.deleteEntry("F2");
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Dos2Builder disk = original;
        std::mt19937 rng(seed);
        // Links of the files' sectors, and any byte of the VTOC and the root directory.
        for (int hit = 0; hit < 6; ++hit) {
            const bool link = rng() % 3 != 0;
            auto bytes = disk.sector(link ? 4 + rng() % 40 : 355 + rng() % 14);
            bytes[link ? 125 + rng() % 2 : rng() % 128] =
                static_cast<std::uint8_t>(rng() % 2 ? rng() % 48 : rng());
        }
        Dos2Fs fs(disk.image(), Dos2Variant::MyDos);
        const std::function<void()> changes[] = {
            [&] { fs.writeFile("", "NEW.DAT", patternBytes(2000), {}); },
            [&] { fs.writeFile("DIR", "NEW.DAT", patternBytes(300), {}); },
            [&] { fs.makeDirectory("", "NEWDIR", {}); },
            [&] { fs.deleteFile(fs.listDirectory(false).at(2)); },
            [&] {
                for (const DirEntry& entry : fs.listDirectory(true)) {
                    if (entry.isDeleted) return fs.undeleteFile(entry);
                }
            },
            [&] { fs.clearFreeSpace(); },
        };
        for (const auto& change : changes) {
            const std::vector<std::string> before = checkDos2(fs);
            try {
                change();
            } catch (const std::exception&) {
                continue;
            }
            for (const std::string& problem : checkDos2(fs)) {
                EXPECT_NE(std::find(before.begin(), before.end(), problem), before.end())
                    << problem;
            }
        }
    }
}

TEST(Dos2Damage, CraftedDefectsAreReportedExactly) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addDirectory("DIR");
    disk.addFile("DIR\\IN.COM", patternBytes(500));
    disk.addFile("LONG.COM", patternBytes(700));
    disk.addFile("OUT.COM", patternBytes(300));
    // A directory entry whose sectors run past the end of the disk is listed but not entered;
    // nothing can be written into it.
    disk.addDirectory("EDGE");
    putLe16(disk.entry("EDGE") + 3, 716);
    // A chain link past the last sector.
    auto last = disk.sector(disk.sectorsOf("OUT.COM")[1]);
    last[125] = (last[125] & 0xFC) | 0x03;
    last[126] = 0xFF;

    auto fs = disk.open();
    const auto entries = fs->listDirectory(false);
    EXPECT_EQ(pathsOf(entries),
              (std::vector<std::string>{"DIR", "DIR\\IN.COM", "LONG.COM", "OUT.COM", "EDGE"}));
    EXPECT_TRUE(entryNamed(entries, "OUT.COM").isDamaged);
    EXPECT_EQ(entryNamed(entries, "OUT.COM").size, 250u);
    expectError([&] { fs->readFile(entryNamed(entries, "OUT.COM")); },
                "damaged sector chain in OUT.COM");
    expectError([&] { fs->writeFile("EDGE", "X", {}, {}); }, "directory not found: EDGE");
    // Deleting a damaged file frees what its chain reached: its first two sectors.
    const std::vector<std::uint32_t> sectors = disk.sectorsOf("OUT.COM");
    fs->deleteFile(entryNamed(entries, "OUT.COM"));
    EXPECT_TRUE(fs->isFree(sectors[0]));
    EXPECT_TRUE(fs->isFree(sectors[1]));
    EXPECT_FALSE(fs->isFree(sectors[2]));
    expectError([&] { fs->undeleteFile(entryNamed(fs->listDirectory(true), "OUT.COM")); },
                "cannot undelete, sector chain is broken");
}

}  // namespace
}  // namespace atr::test
