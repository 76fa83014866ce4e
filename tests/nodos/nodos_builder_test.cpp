/*
 * Builds disk images from small generated programs and compares the sectors and the report with
 * values worked out by hand, without booting anything. A disk is a run of boot sectors, an
 * optional picture of eight sectors, and a stream that begins with a RUN preset and the $0600
 * routine and then carries the XEX file. The byte counts shared by the tests describe that stream,
 * and the size tests use them to make programs that end exactly at a chosen sector.
 */
#include "nodos/nodos_builder.h"

#include <gtest/gtest.h>

#include "fs/atr_error.h"
#include "nodos/loader_resource.h"
#include "nodos/nodos_disk_fixture.h"
#include "support/pattern_bytes.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

// The simplest disk: two boot sectors and nothing added for a loading screen. quietStreamOverhead
// is right for disks built with these options only.
NoDosOptions quiet() {
    NoDosOptions options;
    options.showLoading = false;
    options.flash = false;
    return options;
}

// The data fills $2000-$20C7 and the RUN address is $2010, so it can be told apart from the start
// of the segment. The RUN vector is a segment too, which makes two.
Bytes smallProgram() {
    return XexBuilder().segment(0x2000, patternBytes(200, 1)).run(0x2010).bytes();
}

// Used on whole boot areas, which must come to $5A. Patched or relocated bytes have to be included
// when the builder balances this sum.
std::uint8_t xorOf(const Bytes& bytes) {
    std::uint8_t sum = 0;
    for (std::uint8_t byte : bytes)
        sum ^= byte;
    return sum;
}

// A XEX file of exactly `total` bytes: segments of up to 32 KB over the same addresses.
Bytes xexOfSize(std::size_t total) {
    XexBuilder builder;
    // The file starts with two $FF bytes. The total must be at least 7, to leave room for four
    // address bytes and one data byte.
    std::size_t remaining = total - 2;
    while (remaining > 0) {
        std::size_t data = std::min<std::size_t>(remaining - 4, 0x8000);
        // A remainder of 1 to 4 bytes is too small for another segment, so five bytes are held
        // back for it. With 32775 bytes remaining, 32768 would leave 3; taking 32763 leaves 8, a
        // segment of 4 data bytes.
        if (remaining - 4 - data > 0 && remaining - 4 - data < 5) data -= 5;
        builder.segment(0x2000, Bytes(data, 0x11));
        remaining -= data + 4;
    }
    return builder.bytes();
}

// Stream bytes in front of a single program's XEX bytes: the RUN preset and the $0600 routine
// (whose size does not depend on the loader's area).
const std::size_t prologueBytes = 8 + basicOffSegments({}).size();
// Stream bytes of a quiet single-program disk around the XEX file's bytes.
const std::size_t quietStreamOverhead = prologueBytes + 4;

TEST(NoDosBuilder, DefaultDiskUsesLoader245WithTheLoadingRoutine) {
    const Bytes xex = smallProgram();
    const BuiltDisk disk = buildDisk(xex);
    const NoDosReport& report = disk.report;
    EXPECT_EQ(report.bootSectors, 3u);
    EXPECT_EQ(report.totalSectors, 720u);
    EXPECT_EQ(disk.image.sectorCount, 720u);
    EXPECT_EQ(report.xexBytes, xex.size());
    EXPECT_EQ(report.segmentCount, 2);
    EXPECT_EQ(report.runAddress, 0x2010u);
    EXPECT_TRUE(report.hasRun);
    EXPECT_TRUE(report.spinnerShown);
    EXPECT_TRUE(report.progressShown);
    EXPECT_EQ(report.loaderPage, 7u);  // page 5 with 6 is too small for two pages
    // Three sectors are 384 bytes and end at $087F, but the area is counted in whole pages.
    EXPECT_EQ(report.loaderEnd, 0x08FFu);
    EXPECT_TRUE(report.warnings.empty());
    ASSERT_EQ(report.programs.size(), 1u);
    const NoDosProgram& program = report.programs[0];
    EXPECT_EQ(program.name, "GAME.XEX");
    EXPECT_EQ(program.firstSector, 4u);
    EXPECT_EQ(program.lastSector, report.lastUsedSector);
    EXPECT_EQ(report.sectorsAfterBoot, report.lastUsedSector - 3);
    const Bytes stream = sectorBytes(disk.image, 4, report.lastUsedSector - 3);
    // The stream opens with a segment for $02E0-$02E1 that presets RUN to $2000, the start of the
    // first segment. The program's own RUN vector arrives later and replaces it with $2010.
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 8),
              (Bytes{0xFF, 0xFF, 0xE0, 0x02, 0xE1, 0x02, 0x00, 0x20}));
    // The $0600 routine knows the loader's area $0700-$08FF: the page and the address behind it.
    const Bytes basicOff = basicOffSegments({0x0700, 0x08FF});
    EXPECT_EQ(Bytes(stream.begin() + 8, stream.begin() + prologueBytes), basicOff);
    EXPECT_EQ(Bytes(basicOff.end() - 9, basicOff.end() - 6), (Bytes{0x07, 0x00, 0x09}));
    // Next comes the loading routine at $0640-$06C8, which is 137 bytes behind its four address
    // bytes. Both numbers return in the sum below.
    EXPECT_EQ(Bytes(stream.begin() + prologueBytes, stream.begin() + prologueBytes + 4),
              (Bytes{0x40, 0x06, 0xC8, 0x06}));
    EXPECT_EQ(program.bytesOnDisk, prologueBytes + 4 + 137 + 6 + xex.size() + 4);  // + end mark
    EXPECT_EQ(xorOf(sectorBytes(disk.image, 1, 3)), 0x5A);
}

TEST(NoDosBuilder, QuietDiskUsesLoader274WithoutFlickerOrLoadingRoutine) {
    const Bytes xex = smallProgram();
    const BuiltDisk disk = buildDisk(xex, quiet());
    const NoDosReport& report = disk.report;
    EXPECT_EQ(report.bootSectors, 2u);
    EXPECT_FALSE(report.spinnerShown);
    EXPECT_FALSE(report.progressShown);
    // Two sectors fit exactly into page 5, so the loader can stay below the $0600 routine.
    EXPECT_EQ(report.loaderPage, 5u);
    EXPECT_EQ(report.loaderEnd, 0x05FFu);
    const Bytes stream = sectorBytes(disk.image, 3, report.lastUsedSector - 2);
    EXPECT_EQ(report.programs[0].bytesOnDisk, xex.size() + quietStreamOverhead);
    // The file is copied unchanged, with its own $FF $FF header, right behind the prologue.
    EXPECT_EQ(Bytes(stream.begin() + prologueBytes, stream.begin() + prologueBytes + xex.size()),
              xex);
    const Bytes boot = sectorBytes(disk.image, 1, 2);
    const LoaderInfo loader = readLoaderInfo(loaderResource(274));
    // The flicker is turned off by writing three NOPs over its instruction, so the code behind it
    // keeps its place.
    EXPECT_EQ(Bytes(boot.begin() + loader.flashOffset, boot.begin() + loader.flashOffset + 3),
              (Bytes{0xEA, 0xEA, 0xEA}));
    EXPECT_EQ(xorOf(boot), 0x5A);
    EXPECT_EQ(std::string(boot.end() - 5, boot.end()), "NoDOS");
}

TEST(NoDosBuilder, HighSpeedDisksUseLoader248Or249) {
    NoDosOptions noload;
    noload.highSpeed = true;
    noload.showLoading = false;
    const BuiltDisk plain = buildDisk(smallProgram(), noload);
    EXPECT_EQ(plain.report.bootSectors, 6u);
    EXPECT_TRUE(plain.report.highSpeed);
    EXPECT_FALSE(plain.report.spinnerShown);
    const LoaderInfo loader = readLoaderInfo(loaderResource(248));
    const Bytes boot = sectorBytes(plain.image, 1, 6);
    // Without the loading screen the call of the spinner is replaced by NOPs in the same way.
    EXPECT_EQ(
        Bytes(boot.begin() + loader.spinnerCallOffset, boot.begin() + loader.spinnerCallOffset + 3),
        (Bytes{0xEA, 0xEA, 0xEA}));
    EXPECT_EQ(xorOf(boot), 0x5A);
    // A copy of the options above, so high speed stays on.
    NoDosOptions packed = noload;
    packed.pack = true;
    packed.showLoading = true;
    const BuiltDisk both = buildDisk(smallProgram(), packed);
    EXPECT_EQ(both.report.bootSectors, 7u);
    EXPECT_TRUE(both.report.spinnerShown);
    // Seven sectors are 896 bytes, which need four pages: $0700-$0AFF.
    EXPECT_EQ(both.report.loaderEnd, 0x0AFFu);
}

TEST(NoDosBuilder, AnInitRoutineWritingThroughAPointerIntoPageSevenMovesTheLoader) {
    // LDA #$00; STA $80; LDA #$07; STA $81; LDY #0; TYA; STA ($80),Y; RTS
    const Bytes init = {0xA9, 0x00, 0x85, 0x80, 0xA9, 0x07, 0x85,
                        0x81, 0xA0, 0x00, 0x98, 0x91, 0x80, 0x60};
    // None of the instructions names page 7; the address is put together in $80 and $81. The
    // builder has to follow these values to see that the store hits $0700, where the loader would
    // otherwise go.
    const Bytes xex =
        XexBuilder().segment(0x2800, init).init(0x2800).segment(0x3000, {1, 2, 3}).bytes();
    const BuiltDisk disk = buildDisk(xex);
    EXPECT_EQ(disk.report.loaderPage, 8u);
    // Moving the loader settles the conflict, so there is nothing to warn about.
    EXPECT_TRUE(disk.report.warnings.empty());
}

TEST(NoDosBuilder, BootSectorsAreRelocatedToTheChosenPage) {
    for (int resource : {274, 245}) {
        const LoaderInfo loader = readLoaderInfo(loaderResource(resource));
        NoDosOptions options = resource == 274 ? quiet() : NoDosOptions{};
        // A page given in the options replaces the builder's own choice.
        options.loaderPage = 0x30;
        const Bytes boot =
            sectorBytes(buildDisk(smallProgram(), options).image, 1, loader.bootSectors);
        EXPECT_EQ(boot[3], 0x30) << resource;  // the load address in the boot header
        for (std::uint16_t offset : loader.relocations) {
            // The stored loader is made for page 4, so each listed byte grows by $30 - $04 = $2C:
            // a $04 becomes $30.
            EXPECT_EQ(boot[offset], loader.bytes[offset] + 0x2C) << resource << " at " << offset;
        }
        EXPECT_EQ(xorOf(boot), 0x5A);
    }
}

TEST(NoDosBuilder, ProgramWithoutRunVectorStartsAtItsFirstSegment) {
    const BuiltDisk disk = buildDisk(XexBuilder().segment(0x4321, {1, 2, 3}).bytes(), quiet());
    EXPECT_FALSE(disk.report.hasRun);
    EXPECT_EQ(disk.report.runAddress, 0x4321u);
    // Sector 3 is the first of the stream, and bytes 6 and 7 are the address in the RUN preset,
    // low byte first.
    EXPECT_EQ(disk.image.sector(3)[6], 0x21);
    EXPECT_EQ(disk.image.sector(3)[7], 0x43);
}

TEST(NoDosBuilder, DiskSizeFollowsTheNeedAndTheOption) {
    // The quiet stream of a XEX file of n bytes takes ceil((n + overhead) / 128) sectors after
    // the two boot sectors.
    auto xexNeeding = [](std::uint32_t lastSector) {
        // Fills the last sector to its final byte: for sector 721 the stream has 719 * 128 = 92032
        // bytes, and one more would need sector 722.
        return xexOfSize((lastSector - 2) * 128 - quietStreamOverhead);
    };
    auto withSectors = [](int sectors) {
        NoDosOptions options = quiet();
        options.sectors = sectors;
        return options;
    };
    // One sector more than single density has, so the default moves on to 1040.
    const Bytes needs721 = xexNeeding(721);
    const BuiltDisk ed = buildDisk(needs721, quiet());
    EXPECT_EQ(ed.report.lastUsedSector, 721u);
    EXPECT_EQ(ed.report.totalSectors, 1040u);
    EXPECT_TRUE(ed.report.warnings.empty());

    const Bytes needs1041 = xexNeeding(1041);
    EXPECT_EQ(buildError(needs1041, quiet()),
              "XEX is too big: " + std::to_string(needs1041.size()) +
                  " bytes need 1041 sectors, the disk has 1040 (enhanced density, -x=big makes a "
                  "larger image)");
    // With -1 the image gets exactly the sectors it needs, even beyond 1040.
    const BuiltDisk big = buildDisk(needs1041, withSectors(-1));
    EXPECT_EQ(big.report.totalSectors, 1041u);
    EXPECT_EQ(big.image.sectorCount, 1041u);
    EXPECT_EQ(big.report.warnings,
              std::vector<std::string>{"the disk has 1041 sectors, no floppy drive has that: it "
                                       "works with SIO2PC, SDrive, FujiNet and in emulators"});

    // 800 sectors would fit on an enhanced density disk, but a size that was asked for is not
    // enlarged. The hint about -x=ed appears for 720 and not for 790.
    const Bytes needs800 = xexNeeding(800);
    EXPECT_EQ(buildError(needs800, withSectors(720)),
              "XEX is too big: " + std::to_string(needs800.size()) +
                  " bytes need 800 sectors, the disk has 720 (single density, -x=ed gives 1040)");
    EXPECT_EQ(buildError(needs800, withSectors(790)),
              "XEX is too big: " + std::to_string(needs800.size()) +
                  " bytes need 800 sectors, the disk has 790");

    const BuiltDisk roomy = buildDisk(smallProgram(), withSectors(2000));
    EXPECT_EQ(roomy.report.totalSectors, 2000u);
    EXPECT_EQ(roomy.report.warnings.size(), 1u);
    // -1 does not make a disk smaller than 720 sectors.
    EXPECT_EQ(buildDisk(smallProgram(), withSectors(-1)).report.totalSectors, 720u);
    // Two sectors would hold the quiet loader but no program.
    EXPECT_EQ(buildError(smallProgram(), withSectors(2)),
              "a NoDOS disk has 3-65535 sectors (720 SD, 1040 ED)");
}

Bytes textPicture(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST(NoDosBuilder, APictureTakesTheEightSectorsBehindTheLoader) {
    const Bytes xex = smallProgram();
    const BuiltDisk disk =
        buildDisk(DiskFiles{{{"game.xex", xex}}, "", textPicture("Hi |\n [          ]")}, {});
    const NoDosReport& report = disk.report;
    // The picture has sectors 4 to 11, so the stream moves from sector 4 to sector 12.
    EXPECT_EQ(report.screenFirstSector, 4u);
    EXPECT_EQ(report.programs[0].firstSector, 12u);
    EXPECT_TRUE(report.spinnerShown);
    EXPECT_TRUE(report.progressShown);
    EXPECT_TRUE(report.warnings.empty());
    const Bytes picture = sectorBytes(disk.image, 4, 8);
    // The vertical bar keeps its code $7C, as lower-case letters do, and the blank becomes 0.
    EXPECT_EQ(Bytes(picture.begin(), picture.begin() + 4), (Bytes{0x28, 0x69, 0x00, 0x7C}));
    // Row 1 starts at byte 40 and the bracket is in column 1, so the ten places of the bar are
    // bytes 42 to 51. $0E is the screen code of a dot.
    EXPECT_EQ(picture[42], 0x0E);  // a short stream cannot fill the bar: dots drawn in advance
    EXPECT_EQ(picture[51], 0x00);
    // The screen takes 960 of the 1024 bytes in eight sectors, and this text follows directly.
    EXPECT_EQ(std::string(picture.begin() + 960, picture.begin() + 972), "NoDOS screen");
    const LoaderInfo loader = readLoaderInfo(loaderResource(245));
    const Bytes boot = sectorBytes(disk.image, 1, 3);
    // The loader's sector number starts at 11, one before the first sector of the stream.
    EXPECT_EQ(le16(&boot[loader.sectorInitOffset]), 11u);
    EXPECT_EQ(xorOf(boot), 0x5A);
    const Bytes stream = sectorBytes(disk.image, 12, 1);
    EXPECT_EQ(Bytes(stream.begin() + 8, stream.begin() + 10), (Bytes{0x00, 0x06}));
}

TEST(NoDosBuilder, WhatThePictureLacksOrTheProgramCoversIsLeftOut) {
    NoDosOptions noload;
    noload.showLoading = false;
    const Bytes plain = smallProgram();
    // Covers $BC40-$BC49, where the spinner in the first column of the last case would be drawn.
    const Bytes underSpinner = XexBuilder().segment(0xBC40, Bytes(10, 1)).bytes();
    const struct {
        const char* name;
        Bytes xex;
        std::string picture;
        NoDosOptions options;
        // The spinner needs its mark in the picture, the loading option switched on and a program
        // that does not load over its place; the bar needs its brackets in the same way. The
        // warnings come only from the cases where the program reaches the picture.
        bool spinner;
        bool bar;
        std::vector<std::string> warnings;
    } cases[] = {
        {"no bar", plain, "|", {}, true, false, {}},
        {"no spinner", plain, "[ ]", {}, false, true, {}},
        {"noload", plain, "| [ ]", noload, false, false, {}},
        {"program next to the picture",
         XexBuilder().segment(0xBC00, Bytes(64, 1)).bytes(),
         "| [ ]",
         {},
         true,
         true,
         {}},
        {"program in the picture",
         XexBuilder().segment(0xBC00, Bytes(65, 1)).bytes(),
         "x |",
         {},
         true,
         false,
         {"the program loads data to $BC00-$BC40, where the loading screen is ($BC40-$BFFF with "
          "48 KB or more): the picture changes while the program is loaded"}},
        {"program under the spinner",
         underSpinner,
         "|\n[ ]",
         {},
         false,
         false,
         {"the program loads data to $BC40-$BC49, where the loading screen is ($BC40-$BFFF with "
          "48 KB or more): the picture changes while the program is loaded",
          "the program loads data to $BC40-$BC49, where the spinner and the progress bar would be "
          "drawn ($BC40-$BFFF or $9C40-$9FFF): the disk shows only the picture"}},
    };
    // The two cases at $BC00 differ by one byte: 64 bytes end at $BC3F, just below the picture,
    // and 65 reach $BC40. The spinner of the second is at $BC42 and therefore stays.
    for (const auto& c : cases) {
        const NoDosReport report =
            buildDisk(DiskFiles{{{"game.xex", c.xex}}, "", textPicture(c.picture)}, c.options)
                .report;
        EXPECT_EQ(report.spinnerShown, c.spinner) << c.name;
        EXPECT_EQ(report.progressShown, c.bar) << c.name;
        // The whole list is compared, so an extra warning fails too.
        EXPECT_EQ(report.warnings, c.warnings) << c.name;
    }
}

TEST(NoDosBuilder, RefusesWhatItCannotBuildAndWritesNothing) {
    // A single byte at the bottom of the stack page is enough to be refused.
    EXPECT_EQ(buildError(XexBuilder().segment(0x0100, {0}).bytes()),
              "XEX segment $0100-$0100 overlaps the stack page ($0100-$01FF) the NoDOS loader "
              "uses");
    // The program itself loads at $2000, but the $0600 routine in front of it occupies page 6.
    NoDosOptions page6;
    page6.loaderPage = 6;
    EXPECT_EQ(buildError(smallProgram(), page6),
              "the page $06 cannot be used for the loader (the file loads data there, or it is "
              "outside $05-$BE)");

    TempDir dir;
    // Neither input file exists. Both calls name the same output, so the last check covers the
    // disk with one program and the one with two.
    EXPECT_THROW(buildNoDosDisk({dir / "missing.xex"}, {}, dir / "a.atr", {}), AtrError);
    EXPECT_THROW(buildNoDosDisk({dir / "a.xex", dir / "b.xex"}, {}, dir / "a.atr", {}), AtrError);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.atr"));
}

}  // namespace
}  // namespace atr::test
