// The boot sectors of our templates, booted in the Atari model: the DOS 2 family rows load
// DOS.SYS through the boot record and start it at the DOS's own initialisation, and a disk they
// cannot start says so on the screen instead of answering with BOOT ERROR again and again.
#include "templates/boot_code.h"

#include <gtest/gtest.h>

#include "fs/dos2/dos2_fs.h"
#include "fs/factory.h"
#include "support/atari_model.h"
#include "support/pattern_bytes.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"
#include "support/xex_builder.h"
#include "templates/template_catalogue.h"
#include "templates/template_images.h"

namespace atr::test {
namespace {

constexpr std::uint16_t dosSysAddress = 0x07CB, dosInit = 0x1540, initMark = 0x0600;
constexpr std::uint16_t neverReached = 0xFFF0;

// Our stand-in for a DOS: a DOS.SYS that loads at $07CB like DOS 2's and whose initialisation
// at $1540 marks $0600 and waits.
Bytes standInDosSys() {
    Bytes bytes = patternBytes(dosInit - dosSysAddress, 7);
    const Bytes init = {0xA9, 0x5A, 0x8D, 0x00, 0x06, 0x4C, 0x45, 0x15};  // waits at $1545
    bytes.insert(bytes.end(), init.begin(), init.end());
    return bytes;
}

bool loadsDosSys(const Template& row) {
    const bool dos2Boot = row.boot == BootCode::AtariDos2 || row.boot == BootCode::OssDos ||
                          row.boot == BootCode::Plain;
    const auto* variant = std::get_if<Dos2Variant>(&row.fileSystem);
    return dos2Boot && variant && *variant != Dos2Variant::LiteDos;
}

ModelOptions quickToGiveUp() {
    ModelOptions options;
    options.instructionLimit = 2'000'000;
    return options;
}

// What the boot shows when it stops; empty when it reached `stop`.
std::string bootLine(const DiskImage& image, std::uint16_t stop = neverReached) {
    AtariModel model(image, quickToGiveUp());
    const BootOutcome outcome = model.bootDosUntil(stop);
    if (outcome.reached) return "";
    EXPECT_EQ(outcome.failure, "instruction limit reached");
    for (const char* line :
         {"no DOS on this disk", "DOS.SYS is damaged", "DOS.SYS needs its DOS's boot sectors"}) {
        if (model.screenShows(line)) return line;
    }
    return "nothing shown: " + outcome.failure;
}

DirEntry rootEntry(DiskImage& image, const std::string& name) {
    for (const DirEntry& entry : openFileSystem(image)->listDirectory(false)) {
        if (entry.fileName == name) return entry;
    }
    ADD_FAILURE() << "no " << name;
    return {};
}

TEST(BootCode, EveryDiskWithoutADosSaysSoOnTheScreen) {
    for (const Template& row : templateCatalogue()) {
        if (row.name == "nodos" || row.boot == BootCode::BootDos) continue;
        EXPECT_EQ(bootLine(templateImage(row)), "no DOS on this disk") << row.name;
    }
}

TEST(BootCode, TheDos2RowsLoadDosSysAndStartItsInitialisation) {
    const Bytes dosSys = standInDosSys();
    for (const Template& row : templateCatalogue()) {
        if (!loadsDosSys(row)) continue;
        SCOPED_TRACE(row.name);
        DiskImage image = templateImage(row);
        openFileSystem(image)->writeFile("", "DOS.SYS", dosSys, {});
        AtariModel model(image);
        BootOutcome outcome = model.bootDosUntil(dosInit);
        ASSERT_TRUE(outcome.reached) << outcome.failure;
        EXPECT_TRUE(
            std::equal(dosSys.begin(), dosSys.end(), model.memory().begin() + dosSysAddress));
        outcome = model.continueUntil(dosInit + 5);
        ASSERT_TRUE(outcome.reached) << outcome.failure;
        EXPECT_EQ(model.memory()[initMark], 0x5A);
    }
}

TEST(BootCode, ADosSysThatNeedsItsOwnBootSectorsIsNamed) {
    for (const char* name : {"mydos455", "mydos720k", "wolfdos", "dos1", "topdos11"}) {
        DiskImage image = templateImage(*findTemplate(name));
        openFileSystem(image)->writeFile("", "DOS.SYS", standInDosSys(), {});
        EXPECT_EQ(bootLine(image), "DOS.SYS needs its DOS's boot sectors") << name;
    }
}

TEST(BootCode, ADamagedDosSysStopsBeforeItsInitialisation) {
    const struct {
        const char* name;
        std::function<void(DiskImage&, std::uint32_t)> damage;
    } cases[] = {
        {"a link beyond the disk",
         [](DiskImage& image, std::uint32_t first) {
             image.sector(first)[126] = 0xFF;
             image.sector(first)[125] |= 0x03;
         }},
        {"a link back to the first sector",
         [](DiskImage& image, std::uint32_t first) {
             const auto sector = image.sector(first + 1);
             sector[125] = static_cast<std::uint8_t>((sector[125] & 0xFC) | first >> 8);
             sector[126] = static_cast<std::uint8_t>(first & 0xFF);
         }},
        {"a record of 384-byte sectors",
         [](DiskImage& image, std::uint32_t) { image.sector(1)[14] = 3; }},
    };
    for (const auto& c : cases) {
        DiskImage image = templateImage(*findTemplate("dos25"));
        openFileSystem(image)->writeFile("", "DOS.SYS", standInDosSys(), {});
        c.damage(image, rootEntry(image, "DOS.SYS").firstSector);
        EXPECT_EQ(bootLine(image, dosInit), "DOS.SYS is damaged") << c.name;
    }
}

// The DOS.SYS of a real DOS, copied onto our template with -a, boots in the model as far as the
// DOS's own initialisation. (Atari's DOS 2.x goes on to call routines of its own boot sectors,
// which ours are not: such a disk needs the boot sectors that its DOS writes.)
TEST(BootCode, RealDosSysFilesBootFromOurTemplates) {
    const std::filesystem::path corpus = corpusDirectory() / "atr-dos2";
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus";
    const struct {
        const char* master;
        const char* row;
    } cases[] = {{"dos20s_master_sd.atr", "osa12"},
                 {"dos25_master_ed.atr", "dos25"},
                 {"dos25_master_ed.atr", "dos275ed"},
                 {"dos20d_master_dd.atr", "dosxl230dd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.master) + " on " + c.row);
        DiskImage master;
        master.loadFile(corpus / c.master);
        TempDir dir;
        const Bytes dosSys = openFileSystem(master)->readFile(rootEntry(master, "DOS.SYS"));
        writeBytes(dir / "DOS.SYS", dosSys);
        const RunResult run =
            runVorka({"new.atr", std::string("-c=") + c.row, "-a", "DOS.SYS"}, dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        DiskImage image;
        image.loadFile(dir / "new.atr");
        AtariModel model(image);
        const BootOutcome outcome = model.bootDosUntil(dosInit);
        ASSERT_TRUE(outcome.reached) << outcome.failure;
        EXPECT_TRUE(
            std::equal(dosSys.begin(), dosSys.end(), model.memory().begin() + dosSysAddress));
    }
}

}  // namespace
}  // namespace atr::test
