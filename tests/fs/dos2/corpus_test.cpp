// The DOS 2 family disks of the shared corpus: variant, figures, and every live file read back
// exactly as a plain reader of the on-disk links sees it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_test_util.h"
#include "fs/factory.h"
#include "fs/names.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"
#include "support/run_vorka.h"

namespace atr::test {
namespace {

struct CorpusDisk {
    const char* file;
    Dos2Variant variant;
    std::uint32_t freeSectors;
    int liveFiles;
    int deleted;
    int directories;
    int damaged;
};

// Figures as the MANIFEST gives them (free: VTOC, plus VTOC2 for DOS 2.5); MANIFEST counts
// root entries, these count the whole tree, stopping at the first never-used slot.
const CorpusDisk corpusDisks[] = {
    {"atr-dos1/dos1_master_sd.atr", Dos2Variant::Dos1, 645, 1, 0, 0, 0},
    {"atr-dos2/dos20s_master_sd.atr", Dos2Variant::Dos2, 625, 3, 0, 0, 0},
    {"atr-dos2/dos20d_master_dd.atr", Dos2Variant::Dos2, 667, 2, 0, 0, 0},
    {"atr-dos2/dos25_master_ed.atr", Dos2Variant::Dos25, 436 + 303, 6, 0, 0, 0},
    {"atr-dos2/dos25tc_master_ed.atr", Dos2Variant::Dos25, 436 + 303, 7, 0, 0, 0},
    {"atr-dos2/dos2_sd_3deleted_noboot.atr", Dos2Variant::Dos2, 595, 7, 3, 0, 0},
    {"atr-dos2/dos2_sd_58files_noboot.atr", Dos2Variant::Dos2, 541, 58, 0, 0, 0},
    {"atr-dos2/dos2_dd_2deleted_noboot.atr", Dos2Variant::Dos2, 581, 53, 2, 0, 0},
    {"atr-dos2/dos25_ed_4deleted_noboot.atr", Dos2Variant::Dos25, 422 + 303, 6, 4, 0, 0},
    {"atr-dos2/dos2_sd_blank_vtoc_only.atr", Dos2Variant::Dos2, 707, 0, 0, 0, 0},
    {"atr-dos2/dos25_ed_6deleted_bcm.atr", Dos2Variant::Dos25, 510, 4, 6, 0, 0},
    {"atr-dos2/dos25_ed_flag03_full.atr", Dos2Variant::Dos25, 173, 40, 0, 0, 0},
    {"atr-dos2/dos25_ed_locked_flag23.atr", Dos2Variant::Dos25, 24, 24, 0, 0, 0},
    {"atr-dos2/dos25_sd_19deleted_badhdr.atr", Dos2Variant::Dos2, 627, 4, 19, 0, 0},
    {"atr-dos2/dos25_german_sd_full.atr", Dos2Variant::Dos2, 0, 11, 0, 0, 0},
    {"atr-dos2/dos25_sdfs_in_1040_image_33deleted.atr", Dos2Variant::Dos25, 0, 6, 33, 0, 0},
    {"atr-dos2/dos25_sdfs_in_1024_image.atr", Dos2Variant::Dos25, 608 + 303, 4, 0, 0, 0},
    {"atr-dos2/dos2_sd_locked_files.atr", Dos2Variant::Dos2, 304, 16, 1, 0, 1},
    {"atr-mydos/mydos450_sd.atr", Dos2Variant::MyDos, 499, 7, 0, 0, 0},
    {"atr-mydos/mydos453_sd.atr", Dos2Variant::MyDos, 619, 2, 0, 0, 0},
    {"atr-mydos/mydos_sd_subdirs.atr", Dos2Variant::MyDos, 609, 1, 0, 12, 0},
    {"atr-mydos/mydos455b4_sd.atr", Dos2Variant::MyDos, 603, 3, 0, 0, 0},
    {"atr-mydos/mydos_ed_16bitlinks.atr", Dos2Variant::MyDos, 106, 14, 0, 0, 0},
    {"atr-mydos/mydos_dd.atr", Dos2Variant::MyDos, 481, 7, 0, 0, 0},
    {"atr-mydos/mydos_3132sec_dd.atr", Dos2Variant::MyDos, 0, 22, 0, 0, 0},
    {"atr-mydos/mydos_qd_blank.atr", Dos2Variant::MyDos, 1428, 0, 0, 0, 0},
    {"atr-mydos/mydos_ed_blank.atr", Dos2Variant::MyDos, 1027, 0, 0, 0, 0},
    {"atr-dos2-variants/dosIIplus_64_dd.atr", Dos2Variant::Dos2, 478, 5, 0, 0, 0},
    // A file left open for writing whose chain runs into EOF.OBX.
    {"atr-dos2-variants/dosIIplus_dd_deleted.atr", Dos2Variant::Dos2, 652, 11, 2, 0, 1},
    {"atr-dos2-variants/xdos_sd.atr", Dos2Variant::Dos2, 556, 10, 1, 0, 0},
    {"atr-dos2-variants/xdos_ed.atr", Dos2Variant::MyDos, 167, 46, 1, 0, 1},
    {"atr-dos2-variants/altirra_additions_dos.atr", Dos2Variant::Dos2, 498, 13, 0, 0, 0},
    {"atr-dos2-variants/foxdos_dd.atr", Dos2Variant::Dos2, 707, 1, 0, 0, 0},
    {"atr-dos2-variants/foxdos_dd_init.atr", Dos2Variant::Dos2, 708, 1, 0, 0, 0},
    {"atr-dos2-variants/apx_pascal_dos2.atr", Dos2Variant::Dos2, 541, 16, 0, 0, 0},
    {"atr-loader/fujinet_autorun_zx0_loader.atr", Dos2Variant::Dos2, 547, 2, 0, 0, 0},
    {"atr-loader/fujinet_autorun_picoboot.atr", Dos2Variant::Dos2, 33, 32, 0, 0, 0},
    // xBIOS disks keep a MyDOS directory on a DOS 2 volume: listed with its contents.
    {"atr-loader/xbios_dos2fs_subdir_deleted.atr", Dos2Variant::Dos2, 230, 3, 1, 1, 0},
    {"atr-loader/xbios_dd.atr", Dos2Variant::Dos2, 598, 15, 0, 1, 0},
    {"atr-loader/sdrive_mydosfs_custom_boot.atr", Dos2Variant::MyDos, 751, 6, 0, 0, 0},
    {"atr-loader/demo_mydosfs_own_loader.atr", Dos2Variant::MyDos, 22, 12, 0, 0, 0},
    // A VTOC overwritten with text, and one describing a larger disk than the image.
    {"atr-damaged/dos2_vtoc_overwritten.atr", Dos2Variant::UnknownVtoc, 0, 11, 1, 0, 0},
    {"atr-damaged/dos25ed_vtoc_in_sd_image.atr", Dos2Variant::UnknownVtoc, 0, 36, 0, 0, 0},
    // Graphics bytes after a never-used slot are not entries.
    {"atr-damaged/mydos_dir_garbage_entries.atr", Dos2Variant::MyDos, 29, 13, 2, 0, 0},
};

// A plain reader of the on-disk layout, apart from the engine: the root (and MyDOS
// directories, flag 0x10, which only real directories carry on the corpus disks) entry by entry,
// and chains followed link by link.
struct RawEntry {
    std::string path;
    std::uint8_t flags;
    std::uint32_t count;
    std::uint32_t start;
};

void rawDirectory(const DiskImage& image, std::uint32_t first, const std::string& prefix, int depth,
                  std::vector<RawEntry>& out) {
    for (std::uint32_t n = 0; n < 64 && depth <= 16; ++n) {
        const std::uint8_t* e = image.sector(first + n / 8).data() + (n % 8) * 16;
        if (e[0] == 0) return;
        const std::string path = prefix + displayName(e + 5, e + 13);
        out.push_back({path, e[0], le16(e + 1), le16(e + 3)});
        if (e[0] == 0x10) rawDirectory(image, le16(e + 3), path + "\\", depth + 1, out);
    }
}

Bytes rawChain(const DiskImage& image, std::uint32_t s, bool wide, bool dos1) {
    Bytes data;
    for (int steps = 0; s != 0 && s <= image.sectorCount && steps < 5000; ++steps) {
        const auto sector = image.sector(s);
        const std::size_t size = sector.size();
        const std::uint32_t next =
            (wide ? sector[size - 3] : sector[size - 3] % 4u) * 256u + sector[size - 2];
        std::size_t count = std::min<std::size_t>(size - 3, sector[size - 1]);
        if (dos1) count = next ? size - 3 : std::min<std::size_t>(size - 3, sector[size - 1] % 128);
        data.insert(data.end(), sector.begin(), sector.begin() + count);
        s = next;
    }
    return data;
}

TEST(Dos2Corpus, DisksOpenListAndReadAsTheirLinksSay) {
    const auto corpus = corpusDirectory();
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    for (const CorpusDisk& disk : corpusDisks) {
        SCOPED_TRACE(disk.file);
        DiskImage image;
        image.loadFile(corpus / disk.file);
        ASSERT_EQ(detectDos2Variant(image), disk.variant);
        const auto fs = openFileSystem(image);
        const auto* dos2 = dynamic_cast<const Dos2Fs*>(fs.get());
        ASSERT_NE(dos2, nullptr);
        EXPECT_EQ(fs->freeSectors(), disk.freeSectors);

        const auto entries = fs->listDirectory(true);
        int live = 0, deleted = 0, directories = 0, damaged = 0;
        for (const DirEntry& e : entries) {
            live += !e.isDeleted && !e.isDirectory;
            deleted += e.isDeleted;
            directories += e.isDirectory;
            damaged += e.isDamaged;
        }
        EXPECT_EQ(live, disk.liveFiles);
        EXPECT_EQ(deleted, disk.deleted);
        EXPECT_EQ(directories, disk.directories);
        EXPECT_EQ(damaged, disk.damaged);

        std::vector<RawEntry> raw;
        rawDirectory(image, 361, "", 0, raw);
        ASSERT_EQ(raw.size(), entries.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const DirEntry& e = entries[i];
            SCOPED_TRACE(raw[i].path);
            EXPECT_EQ(e.path, raw[i].path);
            EXPECT_EQ(e.sectorCount, raw[i].count);
            EXPECT_EQ(e.firstSector, raw[i].start);
            if (e.isDirectory || e.isDeleted || e.isDamaged) continue;
            const Bytes expected = rawChain(image, raw[i].start, raw[i].flags & 0x04,
                                            disk.variant == Dos2Variant::Dos1);
            EXPECT_EQ(e.size, expected.size());
            EXPECT_EQ(fs->readFile(e), expected);
        }
    }
}

// Changes on real disks read back, and keep a consistent disk consistent. (A disk that is not,
// such as one with a file left open for writing whose sectors are marked free, may see its
// damage spread when those sectors are used.)
TEST(Dos2Corpus, ChangesOnRealDisksStayConsistent) {
    const auto corpus = corpusDirectory();
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    for (const CorpusDisk& disk : corpusDisks) {
        if (disk.variant == Dos2Variant::UnknownVtoc) continue;
        SCOPED_TRACE(disk.file);
        DiskImage image;
        image.loadFile(corpus / disk.file);
        auto fs = openFileSystem(image);
        auto& dos2 = dynamic_cast<Dos2Fs&>(*fs);
        const bool consistent = checkDos2(dos2).empty();
        auto expectNoNewProblems = [&] {
            if (consistent) expectConsistent(dos2);
        };

        // The largest plain file: deleted, undeleted, read back. Undelete follows a deleted
        // chain in the volume's link format, so the file must use it (xdos_ed mixes both).
        const auto entries = fs->listDirectory(false);
        const DirEntry* largest = nullptr;
        for (const DirEntry& e : entries) {
            if (e.isDirectory || e.isLocked || e.isDamaged) continue;
            const ChainWalk asVolume = dos2.walkChain(e.firstSector, dos2.usesWideLinks());
            if (asVolume.broken || asVolume.byteCount != e.size) continue;
            if (!largest || e.size > largest->size) largest = &e;
        }
        if (largest) {
            const Bytes contents = fs->readFile(*largest);
            fs->deleteFile(*largest);
            expectNoNewProblems();
            ASSERT_NO_THROW(fs->undeleteFile(entryNamed(fs->listDirectory(true), largest->path)));
            expectNoNewProblems();
            EXPECT_EQ(fs->readFile(entryNamed(fs->listDirectory(false), largest->path)), contents);
        }

        const Bytes added = patternBytes(3000);
        const Bytes before = image.data;
        const std::string error = errorOf([&] { fs->writeFile("", "NEWFILE.TST", added, {}); });
        if (error != "no error") {
            EXPECT_EQ(error, "disk full");
            EXPECT_EQ(image.data, before);
            continue;
        }
        expectNoNewProblems();
        DiskImage reloaded;
        reloaded.loadBytes(image.toBytes());
        const auto again = openFileSystem(reloaded);
        EXPECT_EQ(again->dosName(), fs->dosName());
        EXPECT_EQ(again->readFile(entryNamed(again->listDirectory(false), "NEWFILE.TST")), added);
    }
}

// This disk's header declares 23 MB in a 92 KB file: the 720 sectors it holds are read, and a
// save writes no more than those.
TEST(Dos2Corpus, HeaderDeclaringMoreThanTheFileHoldsKeepsTheFileSize) {
    const auto corpus = corpusDirectory();
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    const auto path = corpus / "atr-dos2/dos25_sd_19deleted_badhdr.atr";
    DiskImage image;
    image.loadFile(path);
    EXPECT_EQ(image.sectorCount, 720u);
    EXPECT_EQ(image.loadWarnings.size(), 1u);
    EXPECT_EQ(image.toBytes().size(), std::filesystem::file_size(path));
}

}  // namespace
}  // namespace atr::test
