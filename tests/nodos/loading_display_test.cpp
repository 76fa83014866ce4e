/*
 * Checks the INIT routine that a loading display adds to the program stream, in a text form that
 * prints "Loading" and a picture form that reads a screen from the disk. appendLoadingRoutine
 * writes the routine and returns a ProgressPatch with the offsets of its bar code.
 * fillProgressNumbers can only run later, when the last sector is known, and writes the bar's
 * numbers through those offsets. The byte tests pin the layout of the routine, and the last test
 * boots a complete disk in the Atari model and compares the screen.
 */
#include "nodos/loading_display.h"

#include <gtest/gtest.h>

#include "image/disk_image.h"
#include "nodos/boot_sectors.h"
#include "nodos/nodos_stream.h"
#include "support/atari_model.h"
#include "support/pattern_bytes.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

// Read once and shared, because the expected bytes contain this loader's own spinner address.
const LoaderInfo& loader245() {
    static const LoaderInfo loader = readLoaderInfo(loaderResource(245));
    return loader;
}

TEST(LoadingDisplay, TextFormPrintsLoadingAndPointsSpinnerAndBarAtTheScreen) {
    Bytes stream;
    const ProgressPatch patch = appendLoadingRoutine(stream, loader245(), LoadingDisplay{});
    // A 4-byte segment header for $0640-$06C8, the 137 bytes of the routine, and a 6-byte segment
    // that stores $0640 in the INIT vector $02E2.
    ASSERT_EQ(stream.size(), 4u + 137 + 6);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 4), (Bytes{0x40, 0x06, 0xC8, 0x06}));
    EXPECT_EQ(Bytes(stream.end() - 6, stream.end()), (Bytes{0xE2, 0x02, 0xE3, 0x02, 0x40, 0x06}));
    const std::uint8_t* routine = &stream[4];
    EXPECT_EQ(routine[23], 0x40 + 97);  // the text's address
    EXPECT_EQ(routine[33], 40);         // its length
    const std::uint16_t spinner = loader245().spinnerOperand;
    // Adds $01F7 = 503 to the screen address in $58/$59 and stores the sum in the operand of the
    // loader's spinner instruction. 503 is 12 * 40 + 23, the cell of the slash. The CLC comes
    // first so that only the carry of the low byte reaches the high byte.
    EXPECT_EQ(Bytes(routine + 46, routine + 61),
              (Bytes{0xA5, 0x58, 0x18, 0x69, 0xF7, 0x8D, static_cast<std::uint8_t>(spinner & 0xFF),
                     static_cast<std::uint8_t>(spinner >> 8), 0xA5, 0x59, 0x69, 0x01, 0x8D,
                     static_cast<std::uint8_t>((spinner + 1) & 0xFF),
                     static_cast<std::uint8_t>((spinner + 1) >> 8)}));
    EXPECT_EQ(std::string(routine + 97, routine + 137),
              "Loading /\x9B\x9B       [" + std::string(20, ' ') + "]");
    EXPECT_EQ(patch.pointerCodeOffset, 4u + 61);
    EXPECT_EQ(patch.counterCodeOffset, 4u + 76);
    // The bar's first blank is character 19 of the text: 9 for "Loading /", 2 line ends, 7 blanks
    // and the bracket.
    EXPECT_EQ(patch.textBarOffset, 4u + 97 + 19);
    EXPECT_EQ(patch.initEndOffset, stream.size() - 1);
    // 570 is 14 * 40 + 10, two rows below the spinner. The column is the OS's left margin of 2
    // plus the 7 blanks and the bracket.
    EXPECT_EQ(patch.barPosition, 570);
    EXPECT_EQ(patch.barLength, 20);
}

TEST(LoadingDisplay, ProgressNumbersSpreadTheDotsOverTheSectorsLeft) {
    // The step is 20 * 65536 / sectorsLeft rounded down, and the accumulator starts at the
    // remainder. For 100 sectors, 100 * 13107 + 20 = 20 * 65536, so a 16-bit sum overflows exactly
    // 20 times and the bar ends full. With fewer than 20 sectors the step stays at $FFFF, one dot
    // a sector, and the dots that cannot be earned are filled in beforehand: 15 of them for 5
    // sectors.
    const struct {
        std::uint32_t sectorsLeft;
        int filled;
        std::uint32_t step;
        std::uint32_t accumulator;
    } cases[] = {
        {100, 0, 13107, 20}, {5, 15, 0xFFFF, 5}, {0, 20, 0, 0},
        {20, 0, 0xFFFF, 20}, {21, 0, 62415, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectorsLeft);
        Bytes stream;
        const ProgressPatch patch = appendLoadingRoutine(stream, loader245(), LoadingDisplay{});
        const std::uint32_t first = 10;
        // The routine runs once its last byte is loaded, so only the sectors behind that byte
        // count. Offset 146 is in the second sector, 11.
        const std::uint32_t routineSector =
            first + static_cast<std::uint32_t>(patch.initEndOffset / 128);
        fillProgressNumbers(stream, patch, first, routineSector + c.sectorsLeft, nullptr);
        const std::uint8_t* pointer = &stream[patch.pointerCodeOffset];
        // The operands of the two ADC instructions, in the same code shape as the spinner's: bar
        // position plus the dots already there.
        EXPECT_EQ(pointer[4] | pointer[11] << 8, 570 + c.filled);
        const std::uint8_t* counters = &stream[patch.counterCodeOffset];
        // Four pairs of LDA # and STA absolute, 5 bytes each, put the immediate operands at 1, 6,
        // 11 and 16.
        EXPECT_EQ(counters[1] | counters[6] << 8, static_cast<int>(c.accumulator));
        EXPECT_EQ(counters[11] | counters[16] << 8, static_cast<int>(c.step));
        const std::string bar(stream.begin() + patch.textBarOffset,
                              stream.begin() + patch.textBarOffset + 20);
        EXPECT_EQ(bar, std::string(c.filled, '.') + std::string(20 - c.filled, ' '));
    }
}

TEST(LoadingDisplay, PictureFormHasOnlyTheCodeItsPictureNeeds) {
    LoadingDisplay display;
    display.picture = true;
    display.pictureFirstSector = 4;
    Bytes plain;
    const ProgressPatch none = appendLoadingRoutine(plain, loader245(), display);
    // 56 bytes of code and the 12 bytes of the device control block.
    ASSERT_EQ(plain.size(), 4u + 68 + 6);
    EXPECT_EQ(none.barLength, 0);
    EXPECT_EQ(plain[4 + 3], 0x40 + 56);  // the device control block behind the RTS
    // Drive 1, command $52 (read) with data coming in, a sector length of $0080 and first sector
    // 4. The buffer address is still zero here.
    EXPECT_EQ(Bytes(plain.end() - 18, plain.end() - 6),
              (Bytes{0x31, 0x01, 0x52, 0x40, 0x00, 0x00, 0x0F, 0x00, 0x80, 0x00, 0x04, 0x00}));

    // Position 0 is the top left cell, a valid place for the spinner, so it must not be taken for
    // "no spinner".
    display.spinnerPosition = 0;
    display.barPosition = 100;
    display.barLength = 5;
    Bytes full;
    const ProgressPatch bar = appendLoadingRoutine(full, loader245(), display);
    // 50 bytes more than the plain form: 15 for the spinner address, 15 for the bar pointer and 20
    // for the counters.
    EXPECT_EQ(full.size(), 4u + 118 + 6);
    EXPECT_EQ(bar.barLength, 5);
    EXPECT_EQ(bar.textBarOffset, 0u);
    EXPECT_EQ(bar.pointerCodeOffset, 4u + 70);

    // No sectors after the routine: the whole bar is drawn into the picture in advance.
    Bytes picture(960, 0);
    // The stream is exactly 128 bytes, so its last byte is still in sector 20 and no sector is
    // left. 14 is the screen code of a dot, and the cell after the bar stays untouched.
    fillProgressNumbers(full, bar, 20, 20, &picture);
    EXPECT_EQ(Bytes(picture.begin() + 100, picture.begin() + 106), (Bytes{14, 14, 14, 14, 14, 0}));
}

// A disk laid out for a loading picture: the picture in sectors B+1 to B+8, the loader starting
// behind it; the picture form of the routine must put it on the screen with spinner and bar.
TEST(LoadingDisplay, PictureFormReadsThePictureOntoTheScreenInTheModel) {
    const LoaderInfo& loader = loader245();
    const std::uint32_t bootSectors = loader.bootSectors;
    Bytes picture = patternBytes(960, 3);
    for (std::uint8_t& code : picture)
        code &= 0x3F;
    const Bytes xex = XexBuilder().segment(0x3000, patternBytes(5000, 4)).bytes();
    const XexFile file = parseXex(xex, "x");
    LoadingDisplay display{true, 41, 200, 12, bootSectors + 1};
    StreamContents contents;
    contents.basicOff = true;
    contents.loading = display;
    ProgramStream stream = buildProgramStream(file, loader, contents);
    // The picture's 960 bytes and its signature are padded to 1024 bytes, which is 8 sectors.
    const std::uint32_t first = bootSectors + 9;
    const std::uint32_t last =
        first + static_cast<std::uint32_t>((stream.bytes.size() + 127) / 128) - 1;
    // Must come before the picture and the stream are copied to the image, since it can change
    // both.
    fillProgressNumbers(stream.bytes, stream.progress, first, last, &picture);

    DiskImage image = makeBlankImage(128, last);
    BootPatches patches;
    patches.page = 0x20;
    // The sector before the stream's first one, just as an unpatched loader starts from its last
    // boot sector.
    patches.initialSector = bootSectors + 8;
    const Bytes boot = makeBootSectors(loader, patches);
    Bytes screenArea = picture;
    const std::string signature = "NoDOS screen";
    screenArea.insert(screenArea.end(), signature.begin(), signature.end());
    screenArea.resize(1024, 0);
    auto put = [&image](const Bytes& bytes, std::uint32_t sector) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            image.sector(sector + i / 128)[i % 128] = bytes[i];
    };
    put(boot, 1);
    put(screenArea, bootSectors + 1);
    put(stream.bytes, first);

    AtariModel model(image);
    const BootOutcome outcome = model.bootUntil(0x3000);
    ASSERT_TRUE(outcome.reached) << outcome.failure;
    const Memory& memory = model.memory();
    const std::uint16_t screen = model.screenAddress();
    Bytes shown(memory.begin() + screen, memory.begin() + screen + 960);
    // Screen codes of the slash, dash, backslash and bar. Which one is left depends on how often
    // the spinner turned, so each is accepted.
    EXPECT_NE(std::string("\x0F\x0D\x3C\x7C").find(static_cast<char>(shown[41])),
              std::string::npos);
    // At the program's start the bar must be full, whatever the rounding of the step.
    EXPECT_EQ(Bytes(shown.begin() + 200, shown.begin() + 212), Bytes(12, 0x0E));
    // Takes the spinner and the bar out of the comparison, so that the remaining cells must match
    // the picture exactly.
    shown[41] = picture[41];
    std::fill(shown.begin() + 200, shown.begin() + 212, 0);
    std::fill(picture.begin() + 200, picture.begin() + 212, 0);
    EXPECT_EQ(shown, picture);
}

}  // namespace
}  // namespace atr::test
