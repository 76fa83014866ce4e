// The consistency check and the repair of the free map on every disk of the shared corpus that
// an engine opens: a disk known to be sound has no finding; the rest have exactly the kinds of
// finding listed here, and the repair frees no sector that the check did not name as lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "fs/dos2/dos2_fs.h"
#include "fs/factory.h"
#include "fs/sparta/sparta_disk.h"
#include "support/run_vorka.h"

namespace atr::test {
namespace {

using Kinds = std::set<std::string>;

struct Expected {
    Kinds problems;
    Kinds notes;
};

const Kinds unknownDos = {"lost-sector", "free-count", "unknown-dos"};

// The corpus disks that have findings, in the image or its file system. Every other disk an
// engine opens has none.
const std::map<std::string, Expected>& disksWithFindings() {
    static const std::map<std::string, Expected> table = {
        // Garbage entries, one with a count its chain does not reach, and sector 720 used
        // though the counter counts it free.
        {"atr-damaged/mydos_dir_garbage_entries.atr", {{"count", "lost-sector", "free-count"}, {}}},
        // Overwritten sectors cut chains short of their counts.
        {"atr-damaged/dos2_vtoc_overwritten.atr", {{"count"}, {}}},
        // TEST.DAT was left open for writing: its sector is still marked free.
        {"atr-dos2/dos25_sd_19deleted_badhdr.atr", {{"owned-but-free"}, {}}},
        // The third sector of the root directory is marked free.
        {"atr-sparta/spartados32g_sd.atr", {{"owned-but-free"}, {}}},
        // The root directory's header says 4071 bytes; its map holds one sector.
        {"atr-sparta/sdx_5760sec_dd.atr", {{"size"}, {}}},
        // Names with "_" and "&" on disks that xBIOS loads, which may take them.
        {"atr-loader/xbios_dd.atr", {{}, {"name"}}},
        {"atr-loader/xbios_dos2fs_subdir_deleted.atr", {{}, {"name"}}},
        // Disk labels as directory entries, "(PD)BF'8.8" and dashes, under an unknown VTOC.
        {"atr-boot/boot_with_label_dir_entries.atr", {{}, {"name"}}},
        // The second VTOC was last written before files were deleted by a DOS that keeps only
        // the first: its sectors 721-1023, all used, may be lost or not.
        {"atr-dos2/dos25_ed_6deleted_bcm.atr", {{}, {"lost-sector"}}},
        // Boot sectors of DOSes and loaders whose map and counter rules are not known.
        {"atr-dos2-variants/foxdos_dd.atr", {{}, {"free-count", "unknown-dos"}}},
        {"atr-dos2-variants/foxdos_dd_init.atr", {{}, {"free-count", "unknown-dos"}}},
        {"atr-dos2-variants/xdos_ed.atr", {{}, unknownDos}},
        {"atr-loader/sdrive_mydosfs_custom_boot.atr", {{}, unknownDos}},
        // Besides: sector 41 recorded twice, the copy protection an ATR cannot hold.
        {"atx/fujinet_autorun.atx",
         {{}, {"lost-sector", "free-count", "unknown-dos", "protection", "duplicate-sector"}}},
    };
    return table;
}

struct OpenDisk {
    DiskImage image;
    std::unique_ptr<FileSystem> fs;
};

// The free bit of every sector (index 0 unused), for the engines that keep a map.
std::vector<bool> freeBits(FileSystem& fs) {
    std::vector<bool> bits(fs.image->sectorCount + 1, false);
    if (const auto* dos2 = dynamic_cast<const Dos2Fs*>(&fs)) {
        for (std::uint32_t s = 1; s <= fs.image->sectorCount; ++s)
            bits[s] = dos2->isFree(s);
    } else if (fs.dosName().rfind("SpartaDOS", 0) == 0) {
        const sparta::SpartaDisk disk(*fs.image);
        for (std::uint32_t s = 1; s <= fs.image->sectorCount; ++s)
            bits[s] = disk.isFree(s);
    }
    return bits;
}

// The sectors the problems name as lost ("sector N").
std::set<std::uint32_t> lostSectors(const std::vector<Finding>& findings) {
    std::set<std::uint32_t> sectors;
    for (const Finding& finding : findings) {
        if (finding.kind == "lost-sector" && !finding.note) {
            sectors.insert(static_cast<std::uint32_t>(std::stoul(finding.place.substr(7))));
        }
    }
    return sectors;
}

class CorpusConsistency : public ::testing::Test {
protected:
    // Every corpus disk that an engine opens, by its path below the corpus folder.
    template <typename Visit>
    void forEachDisk(Visit visit) {
        const auto corpus = corpusDirectory();
        if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
        const std::set<std::string> formats = {".atr", ".xfd", ".atx", ".pro", ".dcm", ".cas"};
        for (const auto& file : std::filesystem::recursive_directory_iterator(corpus)) {
            if (formats.count(file.path().extension().string()) == 0) continue;
            OpenDisk disk;
            disk.image.loadFile(file.path());
            try {
                disk.fs = openFileSystem(disk.image);
            } catch (const AtrError&) {
                continue;  // no DOS this tool reads
            }
            const std::string name = file.path().lexically_relative(corpus).generic_string();
            SCOPED_TRACE(name);
            ++opened;
            visit(name, disk);
        }
        EXPECT_GT(opened, 50);
    }

    int opened = 0;
};

TEST_F(CorpusConsistency, EachDiskHasExactlyTheKindsOfFindingListed) {
    std::set<std::string> seen;
    forEachDisk([&](const std::string& name, OpenDisk& disk) {
        Expected found;
        std::vector<Finding> findings = imageFindings(disk.image);
        for (const Finding& finding : disk.fs->checkConsistency())
            findings.push_back(finding);
        for (const Finding& finding : findings) {
            (finding.note ? found.notes : found.problems).insert(finding.kind);
        }
        const auto listed = disksWithFindings().find(name);
        const Expected expected = listed == disksWithFindings().end() ? Expected{} : listed->second;
        EXPECT_EQ(found.problems, expected.problems);
        EXPECT_EQ(found.notes, expected.notes);
        seen.insert(name);
    });
    for (const auto& [name, expected] : disksWithFindings())
        EXPECT_EQ(seen.count(name), 1u) << name << " is missing or no longer opens";
}

// The repair frees only the sectors the check named as lost, and leaves the map of a disk whose
// DOS follows rules of its own as it is; a second check finds only what it leaves (sectors
// used twice, damage, counts and sizes that no chain proves).
TEST_F(CorpusConsistency, RepairFreesOnlyWhatTheCheckNamedLost) {
    forEachDisk([&](const std::string& name, OpenDisk& disk) {
        FileSystem& fs = *disk.fs;
        if (fs.isReadOnly()) return;
        const std::vector<Finding> before = fs.checkConsistency();
        const std::vector<bool> freeBefore = freeBits(fs);
        const Bytes original = disk.image.data;
        try {
            fs.repair();
        } catch (const AtrError&) {
            EXPECT_EQ(disk.image.data, original);
            return;
        }
        const std::vector<bool> freeAfter = freeBits(fs);
        std::set<std::uint32_t> freed;
        for (std::uint32_t s = 1; s < freeAfter.size(); ++s) {
            if (freeAfter[s] && !freeBefore[s]) freed.insert(s);
        }
        EXPECT_EQ(freed, lostSectors(before));
        const auto listed = disksWithFindings().find(name);
        if (listed != disksWithFindings().end() && listed->second.notes.count("unknown-dos")) {
            EXPECT_EQ(disk.image.data, original);
        }
        for (const Finding& finding : fs.checkConsistency()) {
            const std::set<std::string> left = {
                "cross-linked", "damaged", "count", "size", "name", "directory-loop", "date",
            };
            EXPECT_TRUE(finding.note || left.count(finding.kind)) << finding.message;
        }
    });
}

}  // namespace
}  // namespace atr::test
