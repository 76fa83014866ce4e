// Every template as a user gets it: created, opened by the engine of its DOS, written to, read
// back, emptied again and checked for consistency; and the warnings of its keep list.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "fs/dos2/dos2_fs.h"
#include "fs/factory.h"
#include "support/dos2_check.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"
#include "support/sparta_check.h"
#include "support/temp_dir.h"
#include "templates/template_catalogue.h"
#include "templates/template_images.h"

namespace atr::test {
namespace {

// The engine's name of each template's file system: our templates carry no DOS, so the DOS 2
// family rows show the file system their DOS formats (MyDOS for WolfDOS and FreeDOS 2, DOS 2 or
// DOS 2.5 for Free DOS).
std::string expectedDosName(const Template& row) {
    // Holds the rows whose answer does not follow from a rule on the name or description. It is
    // asked first, so an entry here overrides the rules below.
    static const std::map<std::string, std::string> named = {
        {"dos1", "Atari DOS 1"},
        {"litedos", "LiteDOS (1 sectors/cluster)"},
        {"sparta32g", "SpartaDOS 2.x/3.x file system"},
        {"sparta720k", "SpartaDOS 2.x/3.x file system"},
        {"bwdos130", "SpartaDOS 2.x/3.x file system"},
        {"dosxe", "Atari DOS XE"},
        {"dosxe360k", "Atari DOS XE"},
    };
    if (named.count(row.name)) return named.at(row.name);
    // The prefix includes the 2 on purpose: freedosr and its relatives have the DOS 2 file system
    // and must fall through to the tests below. Names are tested before the description, so an
    // enhanced density MyDOS row still answers MyDOS.
    if (row.name.starts_with("mydos") || row.name == "wolfdos" ||
        row.name.starts_with("freedos2")) {
        return "MyDOS";
    }
    if (row.description.find("ED 1040") != std::string::npos) {
        return "Atari DOS 2.5 (enhanced density)";
    }
    return "Atari DOS 2";
}

std::vector<std::string> consistencyProblems(FileSystem& fs, DiskImage& image) {
    // A dynamic_cast on a pointer gives null for another engine instead of throwing, and the
    // SpartaDOS check takes over. The one caller leaves read-only file systems out beforehand, so
    // what arrives here is writable.
    if (const auto* dos2 = dynamic_cast<const Dos2Fs*>(&fs)) return checkDos2(*dos2);
    return checkSpartaDisk(image);
}

TEST(TemplateCreation, EveryTemplateOpensTakesAFileAndStaysConsistent) {
    TempDir dir;
    for (const Template& row : templateCatalogue()) {
        if (row.name == "nodos") continue;
        SCOPED_TRACE(row.name);
        const std::filesystem::path path = dir / (row.name + ".atr");
        createFromTemplate(row.name, path);
        // The image is declared before the file system that works on it, so it is destroyed after
        // it. The consistency checks below read this same image once the engine has written to it.
        DiskImage image;
        image.loadFile(path);
        std::unique_ptr<FileSystem> fs = openFileSystem(image);
        EXPECT_EQ(fs->dosName(), expectedDosName(row));
        const std::vector<DirEntry> listed = fs->listDirectory(true);
        // This is the one template that is not empty: its keep list names a file in the directory
        // DOS, so the directory already exists.
        if (row.name == "bwdos130") {
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_TRUE(listed[0].isDirectory);
            EXPECT_EQ(listed[0].path, "DOS");
        } else {
            EXPECT_TRUE(listed.empty());
        }
        // For an engine that cannot write, the refusal is the whole test; the steps below would
        // make no sense.
        if (fs->isReadOnly()) {
            EXPECT_THROW(fs->writeFile("", "TEST.DAT", patternBytes(10), {}), AtrError);
            continue;
        }
        EXPECT_EQ(consistencyProblems(*fs, image), std::vector<std::string>{});
        // Taken before the write, so that deleting the file can be shown to give back exactly the
        // sectors it took.
        const std::uint32_t freeBefore = fs->freeSectors();
        // At 3000 bytes the file needs at least 24 sectors of 128 bytes or 12 of 256, so chains
        // and sector maps longer than one sector's data are exercised as well.
        const Bytes contents = patternBytes(3000);
        fs->writeFile("", "TEST.DAT", contents, {2024, 5, 6, 7, 8, 9});
        std::vector<DirEntry> entries = fs->listDirectory(false);
        const auto written = std::find_if(entries.begin(), entries.end(),
                                          [](const DirEntry& e) { return e.path == "TEST.DAT"; });
        // The entry is dereferenced for the read and again for the deletion, so a file that is not
        // listed must stop the test here.
        ASSERT_NE(written, entries.end());
        EXPECT_EQ(fs->readFile(*written), contents);
        EXPECT_LT(fs->freeSectors(), freeBefore);
        EXPECT_EQ(consistencyProblems(*fs, image), std::vector<std::string>{});
        fs->deleteFile(*written);
        // Equality, not just an increase: a sector lost in a chain or map, or freed twice, would
        // show as a difference.
        EXPECT_EQ(fs->freeSectors(), freeBefore);
        EXPECT_EQ(consistencyProblems(*fs, image), std::vector<std::string>{});
    }
}

TEST(TemplateCreation, TheImageIsTheTemplateButForTheSpartaVolumeNumber) {
    TempDir dir;
    for (const char* name :
         {"dos25", "mydos720k", "dosxe360k", "freedos2rw8_180khs", "sparta32g"}) {
        const Template& row = *findTemplate(name);
        const std::filesystem::path path = dir / "new.atr";
        // Creation returns the warnings as a list, and a template gives one at most.
        EXPECT_TRUE(createFromTemplate(name, path).size() <= 1);
        Bytes created = readBytes(path);
        const Bytes stored = templateImage(row).toBytes();
        // Sizes are compared first because the next step copies a byte by index between the two
        // arrays.
        ASSERT_EQ(created.size(), stored.size()) << name;
        // Only the volume number may differ. Copying it over lets the comparison cover the
        // remaining bytes of the file without exception.
        if (row.name.starts_with("sparta")) created[16 + 39] = stored[16 + 39];
        EXPECT_EQ(created, stored) << name;
    }
}

TEST(TemplateCreation, SpartaVolumesGetAFreshVolumeNumber) {
    TempDir dir;
    std::set<std::uint8_t> numbers;
    for (int i = 0; i < 8; ++i) {
        createFromTemplate("sparta720k", dir / "new.atr");
        numbers.insert(readBytes(dir / "new.atr")[16 + 39]);
        // The pause lets the clock move on. Without it the eight disks could be made so quickly
        // that they all get the same number.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // Two different values among the eight are enough, because a single byte taken from a clock
    // may well repeat.
    EXPECT_GT(numbers.size(), 1u);  // taken from the clock, so it changes from disk to disk
}

TEST(TemplateCreation, UpperCaseNamesMakeTheSameImage) {
    TempDir dir;
    createFromTemplate("MYDOS455", dir / "a.atr");
    createFromTemplate("mydos455", dir / "b.atr");
    EXPECT_EQ(readBytes(dir / "a.atr"), readBytes(dir / "b.atr"));
}

TEST(TemplateCreation, FailuresWriteNothing) {
    TempDir dir;
    // The second name is spelled in mixed case, so the special message for this row must also come
    // through the lookup that ignores letter case.
    const struct {
        const char* name;
        const char* message;
    } cases[] = {{"nosuch", "unknown template: nosuch"},
                 {"NoDos",
                  "a NoDOS disk is made from one XEX file: use -x in the command line, or pack one "
                  "XEX file in the plugin"}};
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { createFromTemplate(c.name, dir / "new.atr"); }), c.message);
        // Neither failure may leave a file behind, not even an empty one. This also keeps the
        // second case honest, since both use the same path.
        EXPECT_FALSE(std::filesystem::exists(dir / "new.atr"));
    }
}

TEST(TemplateCreation, WarningsNameTheDosFilesTheDiskLacks) {
    TempDir dir;
    const struct {
        const char* name;
        const char* files;
    } cases[] = {{"mydos455", "DOS.SYS, DUP.SYS"},
                 {"superdos51", "DOS.SYS, SDUP.SYS, AUX.SYS"},
                 {"litedos", "LITEDOS.DUP"},
                 {"bwdos130", "DOS\\XBW130.DOS"}};
    for (const auto& c : cases) {
        // The whole list is compared, so there must be exactly one warning and it must name the
        // files in the order given.
        EXPECT_EQ(
            createFromTemplate(c.name, dir / "new.atr"),
            std::vector<std::string>{std::string("this disk carries no DOS files (") + c.files +
                                     "): copy the DOS files onto it with its DOS to make it "
                                     "bootable"});
    }
    // These rows expect no DOS files on the disk, so their list of warnings has to be empty.
    for (const char* name : {"mydos180k", "freedosr", "dosxe", "freedos2rw8_720khs"}) {
        EXPECT_TRUE(createFromTemplate(name, dir / "new.atr").empty()) << name;
    }
}

}  // namespace
}  // namespace atr::test
