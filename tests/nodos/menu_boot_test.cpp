// Menu disks booted in the Atari model: the intro runs and comes back, the menu shows its screen
// and waits for a key, and each key loads its program as the first stream would be loaded.
#include <gtest/gtest.h>

#include <algorithm>

#include "nodos/loading_picture.h"
#include "nodos/nodos_disk_fixture.h"
#include "support/atari_model.h"
#include "support/pattern_bytes.h"
#include "support/run_vorka.h"
#include "support/xex_builder.h"
#include "support/zx02_inputs.h"

namespace atr::test {
namespace {

constexpr std::uint16_t introMark = 0x9000;  // no program of these tests loads there
constexpr std::uint16_t dosvec = 0x000A;
constexpr std::uint16_t menuStart = 0x0700;

// Marks that it ran, then returns with RTS.
Bytes introReturningWithRts() {
    return XexBuilder().segment(0x3000, {0xA9, 0xAA, 0x8D, 0x00, 0x90, 0x60}).bytes();
}

// Marks that it ran, throws the loader's return address away and leaves through JMP (DOSVEC).
Bytes introLeavingThroughDosvec() {
    return XexBuilder()
        .segment(0x3000, {0xA9, 0xBB, 0x8D, 0x00, 0x90, 0x68, 0x68, 0x68, 0x6C, 0x0A, 0x00})
        .bytes();
}

// Three small programs with RUN addresses and an INIT routine, different from each other.
std::vector<std::pair<std::string, Bytes>> smallPrograms() {
    std::vector<std::pair<std::string, Bytes>> programs;
    for (std::uint8_t k = 0; k < 3; ++k) {
        const std::uint16_t base = static_cast<std::uint16_t>(0x2000 + k * 0x1000);
        programs.emplace_back(
            "prog" + std::to_string(k + 1) + ".xex",
            XexBuilder()
                .segment(base, patternBytes(1500 + k * 700, static_cast<std::uint8_t>(k + 1)))
                .segment(static_cast<std::uint16_t>(base + 0x0F00), {0x60})
                .init(static_cast<std::uint16_t>(base + 0x0F00))
                .run(static_cast<std::uint16_t>(base + 0x10))
                .bytes());
    }
    return programs;
}

std::vector<std::pair<std::string, Bytes>> corpusPrograms() {
    const std::filesystem::path folder = corpusDirectory() / "xex";
    std::vector<std::pair<std::string, Bytes>> programs;
    for (const char* name : {"atari800_pv.xex", "air_defense_v18.xex", "fujinet_netcat_asm.xex"}) {
        if (std::filesystem::exists(folder / name)) {
            programs.emplace_back(name, readBytes(folder / name));
        }
    }
    return programs;
}

ModelOptions typing(std::vector<std::uint8_t> keys, std::uint64_t limit = 200'000'000) {
    ModelOptions options;
    options.keys = std::move(keys);
    options.instructionLimit = limit;
    return options;
}

// Boots the disk with `key` pressed at the menu and checks that the program reaches its RUN
// address with everything it loads in memory, after the intro (if any) ran and came back.
// Returns the number of command frames that drive 1 heard over POKEY.
std::size_t bootProgram(const BuiltDisk& disk, const Bytes& xex, int key, std::uint8_t introValue,
                        bool highSpeedDrive = false) {
    SCOPED_TRACE("key " + std::to_string(key));
    const XexFile file = parseXex(xex, "program");
    ModelOptions machine = typing({AtariModel::digitKeys[key]});
    machine.highSpeedDrive = highSpeedDrive;
    AtariModel model(disk.image, machine);
    model.memory()[dosvec] = 0x34;
    model.memory()[dosvec + 1] = 0x12;
    const BootOutcome outcome = model.bootUntil(static_cast<std::uint16_t>(file.runAddress));
    EXPECT_TRUE(outcome.reached) << outcome.failure;
    EXPECT_TRUE(segmentsInMemory(file, file.segments.size(), model.memory()));
    EXPECT_EQ(model.memory()[introMark], introValue);
    EXPECT_EQ(model.memory()[dosvec] | model.memory()[dosvec + 1] << 8, 0x1234);
    EXPECT_EQ(model.keysTyped(), 1u);
    return model.serialCommands().size();
}

TEST(MenuBoot, EveryKeyLoadsItsProgramAfterAnIntroThatReturned) {
    const struct {
        const char* name;
        Bytes intro;
        std::uint8_t mark;
    } intros[] = {{"RTS", introReturningWithRts(), 0xAA},
                  {"JMP (DOSVEC)", introLeavingThroughDosvec(), 0xBB}};
    for (const auto& intro : intros) {
        for (bool showLoading : {true, false}) {
            SCOPED_TRACE(std::string(intro.name) + (showLoading ? ", loading" : ", quiet"));
            DiskFiles files{{{"intro.xex", intro.intro}}, "", {}};
            const auto programs = smallPrograms();
            files.xex.insert(files.xex.end(), programs.begin(), programs.end());
            NoDosOptions options;
            options.intro = true;
            options.showLoading = showLoading;
            const BuiltDisk disk = buildDisk(files, options);
            EXPECT_TRUE(disk.report.warnings.empty());
            for (int k = 0; k < 3; ++k)
                bootProgram(disk, programs[k].second, k + 1, intro.mark);
        }
    }
}

// The menu reaches the loader only through its parameter block: the high-speed loaders load
// every program as the others do, at the drive's speed where it has one.
TEST(MenuBoot, HighSpeedMenuDisksLoadEveryProgram) {
    DiskFiles files{{{"intro.xex", introLeavingThroughDosvec()}}, "", {}};
    const auto programs = smallPrograms();
    files.xex.insert(files.xex.end(), programs.begin(), programs.end());
    for (bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "loader 249" : "loader 248");
        NoDosOptions options;
        options.intro = true;
        options.highSpeed = true;
        options.pack = pack;
        const BuiltDisk disk = buildDisk(files, options);
        EXPECT_EQ(disk.report.bootSectors, pack ? 7u : 6u);
        for (bool fastDrive : {false, true}) {
            for (int k = 0; k < 3; ++k) {
                const std::size_t frames =
                    bootProgram(disk, programs[k].second, k + 1, 0xBB, fastDrive);
                EXPECT_EQ(frames > 0, fastDrive);
            }
        }
    }
}

TEST(MenuBoot, RealProgramsLoadFromTheMenu) {
    const auto programs = corpusPrograms();
    if (programs.size() < 3) GTEST_SKIP() << "corpus not available";
    DiskFiles files{{{"intro.xex", introLeavingThroughDosvec()}}, "Games\n---\nPV\nAir\n", {}};
    files.xex.insert(files.xex.end(), programs.begin(), programs.end());
    NoDosOptions options;
    options.intro = true;
    const BuiltDisk disk = buildDisk(files, options);
    for (int k = 0; k < 3; ++k)
        bootProgram(disk, programs[k].second, k + 1, 0xBB);
}

// The packing loaders keep their decoder and store state in the boot image and put it back after
// every stream; the menu enters them after its own stream, which must have left the boot image as
// the disk holds it, and each program must then unpack as the first stream would.
TEST(MenuBoot, PackedRealProgramsLoadFromTheMenu) {
    const auto programs = corpusPrograms();
    if (programs.size() < 3) GTEST_SKIP() << "corpus not available";
    // The intro carries a segment that packs, so the menu stream holds a packed segment too.
    Bytes intro = introLeavingThroughDosvec();
    const Bytes text = XexBuilder().segment(0x9100, shapedBytes(Shape::Text, 700)).bytes();
    intro.insert(intro.end(), text.begin(), text.end());
    const XexFile introFile = parseXex(intro, "intro");
    DiskFiles files{{{"intro.xex", intro}}, "Games\n---\nPV\nAir\n", {}};
    files.xex.insert(files.xex.end(), programs.begin(), programs.end());
    for (bool showLoading : {false, true}) {
        SCOPED_TRACE(showLoading ? "loader 246" : "loader 275");
        NoDosOptions options = packedOptions(showLoading);
        options.intro = true;
        const BuiltDisk disk = buildDisk(files, options);
        EXPECT_EQ(disk.report.bootSectors, showLoading ? 5u : 4u);
        EXPECT_EQ(disk.report.introProgram.packedCount, 1);
        for (const NoDosProgram& program : disk.report.programs)
            EXPECT_GT(program.packedCount, 0) << program.name;
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE("key " + std::to_string(k + 1));
            AtariModel model(disk.image, typing({AtariModel::digitKeys[k + 1]}));
            const std::uint32_t bootFirst = disk.report.loaderPage * 256;
            const Bytes bootImage = sectorBytes(disk.image, 1, disk.report.bootSectors);
            int menuEntries = 0;
            std::uint16_t lastPc = 0;
            model.beforeInstruction = [&](std::uint16_t pc) {
                const Memory& memory = model.memory();
                const bool fromMenu = lastPc >= menuStart && lastPc < menuStart + 0x0400;
                lastPc = pc;
                if (!fromMenu || pc != le16(&memory[menuStart + 7])) return;
                ++menuEntries;
                EXPECT_TRUE(
                    std::equal(bootImage.begin(), bootImage.end(), memory.begin() + bootFirst))
                    << "the loader's boot image differs from the disk's";
            };
            ASSERT_TRUE(model.bootUntil(0x3000).reached);
            EXPECT_TRUE(segmentsInMemory(introFile, introFile.segments.size(), model.memory()));
            const XexFile file = parseXex(programs[k].second, "program");
            const BootOutcome outcome =
                model.continueUntil(static_cast<std::uint16_t>(file.runAddress));
            ASSERT_TRUE(outcome.reached) << outcome.failure;
            EXPECT_TRUE(segmentsInMemory(file, file.segments.size(), model.memory()));
            EXPECT_EQ(model.memory()[introMark], 0xBB);
            EXPECT_EQ(model.keysTyped(), 1u);
            EXPECT_EQ(menuEntries, 1);
        }
    }
}

TEST(MenuBoot, TheMenuShowsItsScreenAndIgnoresKeysWithoutAProgram) {
    DiskFiles files{smallPrograms(), "  Three games\n---\nFirst\n\nThird one\n", {}};
    const BuiltDisk disk = buildDisk(files);
    constexpr std::uint64_t limit = 3'000'000;  // well after the menu started waiting
    AtariModel waiting(disk.image, typing({}, limit));
    EXPECT_EQ(waiting.bootUntil(0x2010).failure, "instruction limit reached");
    AtariModel pressed(
        disk.image,
        typing({AtariModel::digitKeys[4], AtariModel::digitKeys[0], 0x3F /* A */}, limit));
    EXPECT_EQ(pressed.bootUntil(0x2010).failure, "instruction limit reached");
    EXPECT_EQ(pressed.keysTyped(), 3u);
    EXPECT_EQ(pressed.sioRequests().size(), waiting.sioRequests().size());
    for (const AtariModel* model : {&waiting, &pressed}) {
        EXPECT_EQ(model->screenRow(0), "  Three games" + std::string(27, ' '));
        EXPECT_EQ(model->screenRow(1), std::string(40, ' '));
        EXPECT_EQ(model->screenRow(2).substr(0, 12), "  1  First  ");
        EXPECT_EQ(model->screenRow(3).substr(0, 12), "  2  prog2  ");
        EXPECT_EQ(model->screenRow(4).substr(0, 14), "  3  Third one");
        EXPECT_EQ(model->screenRow(5), std::string(40, ' '));
        EXPECT_EQ(model->memory()[model->screenAddress() + 2 * 40 + 2], 0x11 | 0x80);  // inverse
        EXPECT_EQ(model->memory()[0x02C5], 0xCA);                                      // COLOR1
    }
}

TEST(MenuBoot, ThePictureShowsWhileTheMenuLoadsAndEachProgramShowsTheLoadingText) {
    std::string picture = "\n\n   |  Loading the games\n\n   [" + std::string(30, ' ') + "]\n";
    DiskFiles files{smallPrograms(), "", Bytes(picture.begin(), picture.end())};
    const BuiltDisk disk = buildDisk(files);
    EXPECT_TRUE(disk.report.spinnerShown);
    EXPECT_TRUE(disk.report.progressShown);
    AtariModel model(disk.image, typing({AtariModel::digitKeys[2]}));
    ASSERT_TRUE(model.bootUntil(menuStart).reached);
    EXPECT_EQ(model.screenRow(2).substr(4, 20), "  Loading the games ");
    EXPECT_NE(std::string("/-\\|").find(model.screenRow(2)[3]), std::string::npos);
    EXPECT_EQ(model.screenRow(4).substr(3, 32), "[" + std::string(30, '.') + "]");
    const XexFile second = parseXex(files.xex[1].second, "second");
    ASSERT_TRUE(model.continueUntil(static_cast<std::uint16_t>(second.runAddress)).reached);
    EXPECT_TRUE(segmentsInMemory(second, second.segments.size(), model.memory()));
    EXPECT_EQ(model.screenRow(2), std::string(40, ' '));
    EXPECT_EQ(model.screenRow(12).substr(15, 8), "Loading ");
    EXPECT_EQ(model.screenRow(14).substr(9, 22), "[" + std::string(20, '.') + "]");
}

TEST(MenuBoot, KeyZeroLoadsTheTenthProgram) {
    DiskFiles files;
    for (std::uint8_t k = 1; k <= 10; ++k) {
        files.xex.emplace_back("p" + std::to_string(k) + ".xex",
                               XexBuilder().segment(0x2000, patternBytes(300, k)).bytes());
    }
    NoDosOptions quiet;
    quiet.showLoading = false;
    const BuiltDisk disk = buildDisk(files, quiet);
    bootProgram(disk, files.xex[9].second, 0, 0);
    bootProgram(disk, files.xex[8].second, 9, 0);
}

// The menu stream's display points the spinner and the bar at the screen; a program that loads
// there must not get them drawn into its data.
TEST(MenuBoot, AProgramLoadingIntoTheScreenKeepsItsBytes) {
    const Bytes intoScreen = XexBuilder()
                                 .segment(0xBC40, patternBytes(960, 9))
                                 .segment(0x3000, patternBytes(3000, 8))
                                 .run(0x3000)
                                 .bytes();
    const std::string picture = "|\n[" + std::string(30, ' ') + "]";
    for (bool withPicture : {false, true}) {
        SCOPED_TRACE(withPicture ? "picture" : "text");
        DiskFiles files{{smallPrograms()[0], {"screen.xex", intoScreen}}, "", {}};
        if (withPicture) files.picture = Bytes(picture.begin(), picture.end());
        const BuiltDisk disk = buildDisk(files);
        EXPECT_EQ(disk.report.warnings,
                  std::vector<std::string>{
                      "SCREEN.XEX loads data to $BC40-$BFFF, where the spinner and the progress "
                      "bar would be drawn ($BC40-$BFFF or $9C40-$9FFF): it loads without the "
                      "Loading text"});
        bootProgram(disk, intoScreen, 2, 0);
        bootProgram(disk, files.xex[0].second, 1, 0);
    }
}

}  // namespace
}  // namespace atr::test
