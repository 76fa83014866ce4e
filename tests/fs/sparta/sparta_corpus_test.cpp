// Real SpartaDOS and BW-DOS disks from the shared corpus, read in place.
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/factory.h"
#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_test_util.h"
#include "image/disk_image.h"
#include "support/error_of.h"
#include "support/run_vorka.h"
#include "support/sparta_check.h"

namespace atr {
namespace {
using namespace test::sparta_util;

// Opens real disk images and compares what the file system reports with recorded figures and with
// readSpartaFiles, a separate reader of the same layout. Each test leaves early when the corpus
// directory is missing, then loads its image and lets openFileSystem choose the file system.
// Changes go into the DiskImage object, so the plain reader and the checker can inspect the result
// through the same image without opening it again.
std::filesystem::path spartaCorpus() {
    return test::corpusDirectory() / "atr-sparta";
}

// Callers keep the returned image in a local declared ahead of the file system, which goes on
// working on it; the image has to outlive that file system.
DiskImage loadCorpusImage(const std::string& name) {
    DiskImage image;
    image.loadFile(spartaCorpus() / name);
    return image;
}

// This is a macro because GTEST_SKIP returns from the function it stands in. In a helper function
// it would leave only the helper, and the test would go on to load a missing file.
#define SKIP_WITHOUT_CORPUS() \
    if (!std::filesystem::is_directory(spartaCorpus())) GTEST_SKIP() << "corpus missing"

// The figures of the corpus MANIFEST: live entries (directories included), deleted entries,
// directories, free sectors.
struct CorpusDisk {
    const char* file;
    const char* dosName;
    const char* volume;
    int live;
    int deleted;
    int directories;
    std::uint32_t free;
};

const CorpusDisk corpusDisks[] = {
    {"bwdos130_a_ed.atr", "SpartaDOS 2.x/3.x file system", "BW-DOS", 47, 1, 1, 439},
    {"bwdos131_4096x128.atr", "SpartaDOS 2.x/3.x file system", "BWDOS131", 70, 0, 2, 2504},
    {"bwdos131_ed_fs21_deleted.atr", "SpartaDOS X file system", "BWDOS131", 18, 4, 3, 888},
    {"bwdos131_sd.atr", "SpartaDOS 2.x/3.x file system", "BWDOS131", 29, 0, 1, 546},
    {"bwdos14_sources_qd.atr", "SpartaDOS 2.x/3.x file system", "BWDOS14S", 76, 6, 5, 421},
    {"bwdos15_sd_a.atr", "SpartaDOS 2.x/3.x file system", "BWDOS15A", 77, 0, 2, 29},
    {"fastassembler_qd_7subdirs.atr", "SpartaDOS 2.x/3.x file system", "FA", 123, 3, 7, 175},
    {"mkatr_bootloader_ed.atr", "SpartaDOS 2.x/3.x file system", "DSK_B79D", 32, 0, 1, 19},
    {"sdx_headache_dd.atr", "SpartaDOS X file system", "HEADACHE", 60, 0, 3, 384},
    {"sdx_puzzle_dd.atr", "SpartaDOS 2.x/3.x file system", "", 3, 0, 0, 669},
    {"sparta21_sd_blank.atr", "SpartaDOS X file system", "NEWDISK", 0, 0, 0, 714},
    {"sparta_630sec_dd.atr", "SpartaDOS 2.x/3.x file system", "MAC65SD3", 23, 14, 0, 142},
    {"sparta_dd_3deleted_atrcopy.atr", "SpartaDOS 2.x/3.x file system", "UNKNOWN", 7, 3, 0, 653},
    {"sparta_full256_packedboot.atr", "SpartaDOS X file system", "FA", 27, 0, 2, 274},
    {"sparta_sd_13deleted.atr", "SpartaDOS 2.x/3.x file system", "FUJINETS", 23, 13, 0, 274},
    {"sparta_sd_atrcopy.atr", "SpartaDOS 2.x/3.x file system", "UNKNOWN", 11, 0, 0, 261},
    {"spartados32g_sd.atr", "SpartaDOS 2.x/3.x file system", "RAMCART", 10, 2, 0, 496},
};

TEST(SpartaCorpus, ListsTheManifestFigures) {
    SKIP_WITHOUT_CORPUS();
    for (const CorpusDisk& disk : corpusDisks) {
        SCOPED_TRACE(disk.file);
        DiskImage image = loadCorpusImage(disk.file);
        const auto fs = openFileSystem(image);
        // The names and counts below could come from any FileSystem, so first make sure that the
        // factory chose SpartaFs.
        ASSERT_NE(dynamic_cast<SpartaFs*>(fs.get()), nullptr);
        EXPECT_EQ(fs->dosName(), disk.dosName);
        EXPECT_EQ(fs->volumeName(), disk.volume);
        EXPECT_EQ(fs->freeSectors(), disk.free);
        int live = 0, deleted = 0, directories = 0;
        for (const DirEntry& entry : fs->listDirectory(true)) {
            (entry.isDeleted ? deleted : live) += 1;
            // Deleted directories are listed with isDirectory false, so this counts live ones
            // only.
            directories += entry.isDirectory ? 1 : 0;
            // A deleted entry may be damaged, as later files can have taken its maps; a live one
            // may not.
            EXPECT_TRUE(entry.isDeleted || !entry.isDamaged) << entry.path;
        }
        EXPECT_EQ(live, disk.live);
        EXPECT_EQ(deleted, disk.deleted);
        EXPECT_EQ(directories, disk.directories);
    }
}

// Every live file reads byte for byte as a plain reader of the layout reads it, in the same
// depth-first order, and the checker finds the real disks consistent.
TEST(SpartaCorpus, FilesReadLikeThePlainReader) {
    SKIP_WITHOUT_CORPUS();
    for (const CorpusDisk& disk : corpusDisks) {
        SCOPED_TRACE(disk.file);
        DiskImage image = loadCorpusImage(disk.file);
        const auto fs = openFileSystem(image);
        const auto expected = test::readSpartaFiles(image);
        const auto listed = fs->listDirectory(false);
        // The loop indexes both lists, so a difference in length has to end the test here.
        ASSERT_EQ(listed.size(), expected.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(listed[i].path, expected[i].path);
            EXPECT_EQ(listed[i].isDirectory, expected[i].isDirectory);
            // Directories are compared by path and kind only; size and contents are for files.
            if (listed[i].isDirectory) continue;
            EXPECT_EQ(listed[i].size, expected[i].size);
            EXPECT_EQ(fs->readFile(listed[i]), expected[i].contents) << listed[i].path;
        }
        const std::vector<std::string> problems = test::checkSpartaDisk(image);
        // This disk is known to have one sector wrongly marked free. Expecting exactly that
        // message means a second problem on it would still fail the test.
        if (std::string(disk.file) == "spartados32g_sd.atr") {
            EXPECT_EQ(problems,
                      std::vector<std::string>{"sector 8 of root directory is marked free"});
        } else {
            EXPECT_EQ(problems, std::vector<std::string>{});
        }
    }
}

// The bitmap of this disk calls the root directory's third sector free. A new file must not take
// it, or the root's last entries would be overwritten by the file's map.
TEST(SpartaCorpus, WritingNeverTakesASectorThatALiveDirectoryOwns) {
    SKIP_WITHOUT_CORPUS();
    DiskImage image = loadCorpusImage("spartados32g_sd.atr");
    const auto fs = openFileSystem(image);
    const auto before = test::readSpartaFiles(image);
    const Bytes contents(1000, 0x5A);
    fs->writeFile("", "NEW.DAT", contents, {});
    const auto after = test::readSpartaFiles(image);
    ASSERT_EQ(after.size(), before.size() + 1);
    // Comparing by index relies on NEW.DAT being listed last, so that the older entries keep their
    // positions.
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].path, before[i].path);
        EXPECT_EQ(after[i].contents, before[i].contents);
    }
    EXPECT_EQ(after.back().contents, contents);
    // The problem this disk came with is gone as well: after the write, the root's sector is no
    // longer marked free.
    EXPECT_EQ(test::checkSpartaDisk(image), std::vector<std::string>{});
}

TEST(SpartaCorpus, TreeSizesAndDates) {
    SKIP_WITHOUT_CORPUS();
    DiskImage image = loadCorpusImage("bwdos130_a_ed.atr");
    const auto fs = openFileSystem(image);
    const auto entries = fs->listDirectory(true);
    const DirEntry& dos = entryAt(entries, "DOS");
    EXPECT_TRUE(dos.isDirectory);
    EXPECT_EQ(dos.sectorCount, 9u);
    // Both references point into the entries vector, so adding 1 gives the next listed entry. The
    // vector has to stay alive and unchanged while they are used.
    EXPECT_EQ(&dos + 1, &entryAt(entries, "DOS\\XBW130.DOS"));  // contents follow their directory
    const DirEntry& bwdos = entryAt(entries, "DOS\\XBW130.DOS");
    EXPECT_EQ(bwdos.size, 5263u);
    // 5263 bytes at 128 per sector is 41 full sectors and a rest of 15 bytes, hence 42. One map
    // lists up to 62, so a single map is enough.
    EXPECT_EQ(bwdos.sectorCount, 43u);  // 42 data sectors and one map
    EXPECT_EQ(std::vector<int>({bwdos.time.year, bwdos.time.month, bwdos.time.day, bwdos.time.hour,
                                bwdos.time.minute, bwdos.time.second}),
              std::vector<int>({1995, 12, 17, 14, 43, 1}));
    // An entry finds its directory by that directory's first map sector, not by its path.
    EXPECT_EQ(bwdos.dirLocation, dos.firstSector);
    EXPECT_EQ(fs->readFile(bwdos).size(), 5263u);
}

// Deleted entries whose sectors went to later files are flagged, never fatal.
TEST(SpartaCorpus, DeletedEntriesWithReusedMapsAreDamaged) {
    SKIP_WITHOUT_CORPUS();
    DiskImage image = loadCorpusImage("spartados32g_sd.atr");
    const auto fs = openFileSystem(image);
    const auto entries = fs->listDirectory(true);
    const DirEntry& deleted = entryAt(entries, "RAMDISKU.COM");
    EXPECT_TRUE(deleted.isDeleted);
    EXPECT_TRUE(deleted.isDamaged);
    // No sectors are counted when the maps cannot be followed.
    EXPECT_EQ(deleted.sectorCount, 0u);
    // The date is stored in the directory entry, so it can be read although the maps are lost.
    EXPECT_EQ(deleted.time.year, 2020);
}

// Every live file reads as the plain reader reads it.
void expectFilesLikeThePlainReader(const DiskImage& image, const FileSystem& fs) {
    const auto expected = test::readSpartaFiles(image);
    const auto listed = fs.listDirectory(false);
    // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
    ASSERT_EQ(listed.size(), expected.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].path, expected[i].path);
        if (!listed[i].isDirectory) {
            EXPECT_EQ(fs.readFile(listed[i]), expected[i].contents);
        }
    }
}

// This disk's root header claims 4071 bytes but its map lists one 256-byte sector, in which the
// entries end. The root is read up to that end, with a warning; the next change of the root
// writes the header right.
TEST(SpartaCorpus, RootLongerThanItsMapIsReadToItsEndMark) {
    SKIP_WITHOUT_CORPUS();
    DiskImage image = loadCorpusImage("sdx_5760sec_dd.atr");
    const auto fs = openFileSystem(image);
    EXPECT_EQ(fs->dosName(), "SpartaDOS 2.x/3.x file system");
    // The odd header does not keep the disk from opening, and the warning is the only sign of it
    // on the file system object.
    EXPECT_EQ(fs->openWarnings,
              std::vector<std::string>{"root directory: its header says 4071 bytes, its sector map "
                                       "holds 256; read up to its end mark"});
    EXPECT_EQ(pathsOf(fs->listDirectory(true)),
              (std::vector<std::string>{"MODPLAY2.OBX", "BRAIN.MOD", "DYKTA.MOD", "POPCORN.MOD",
                                        "XRAY.MOD", "PARAMSTR.OBX", "MODPLAY5.OBX"}));
    // The plain reader has to cope with the same header, so this also shows that both stop at the
    // same entry.
    expectFilesLikeThePlainReader(image, *fs);
    EXPECT_EQ(
        test::checkSpartaDisk(image),
        std::vector<std::string>{"root directory: header says 4071 bytes, the map holds 256"});

    // The file lies in the root, so renaming it rewrites the root directory, which is what
    // corrects the header.
    fs->renameFile(entryAt(fs->listDirectory(false), "XRAY.MOD"), "X.MOD");
    EXPECT_EQ(test::checkSpartaDisk(image), std::vector<std::string>{});
    // Sector 8 holds the start of the root directory on this disk, with the length as three bytes
    // at offset 3. It is now 184 instead of 4071, which fits the single 256-byte sector.
    EXPECT_EQ(le24(image.sector(8).data() + 3), 8u * 23u);  // header and 7 entries
    // The warnings are gathered on opening, so a second file system is needed to see that none is
    // left.
    const auto again = openFileSystem(image);
    EXPECT_TRUE(again->openWarnings.empty());
    expectFilesLikeThePlainReader(image, *again);
}

// SpartaDOS X on 512-byte sectors: byte 7 of the boot sector is 0x40 there. It is read; changes
// are refused.
TEST(SpartaCorpus, SpartaDosXWith512ByteSectorsIsRead) {
    SKIP_WITHOUT_CORPUS();
    DiskImage image = loadCorpusImage("sdx_512byte_sectors.atr");
    const auto fs = openFileSystem(image);
    ASSERT_NE(dynamic_cast<SpartaFs*>(fs.get()), nullptr);
    EXPECT_EQ(fs->dosName(), "SpartaDOS X file system");
    EXPECT_EQ(fs->volumeName(), "EPI");
    EXPECT_EQ(fs->freeSectors(), 674u);
    // Unlike a SpartaDOS 1.1 disk, this one does report itself as read-only.
    EXPECT_TRUE(fs->isReadOnly());
    const auto entries = fs->listDirectory(false);
    EXPECT_EQ(pathsOf(entries), (std::vector<std::string>{"FOO", "FOO\\HELLOW.COM", "SD32G.ARC"}));
    EXPECT_EQ(entryAt(entries, "SD32G.ARC").size, 18615u);
    expectFilesLikeThePlainReader(image, *fs);
    EXPECT_EQ(test::checkSpartaDisk(image), std::vector<std::string>{});
    // A copy of the bytes, since a reference would follow the image and the last comparison could
    // not fail.
    const Bytes before = image.data;
    // The entry is live and could be read above, so the refusal is due to the sector size and not
    // to the file.
    EXPECT_EQ(test::errorOf([&] { fs->deleteFile(entryAt(entries, "SD32G.ARC")); }),
              "SpartaDOS disks with 512-byte sectors are read-only");
    EXPECT_EQ(image.data, before);
}

}  // namespace
}  // namespace atr
