// The check of NoDOS disks: sound disks of every make-up pass; each fault a byte change can make
// is named where it lies; whatever stops the listing is a finding, never an exception.
#include "fs/boot/nodos_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fs/atr_error.h"
#include "fs/boot/boot_fs.h"
#include "fs/boot/nodos_files.h"
#include "fs/factory.h"
#include "nodos/nodos_disk_fixture.h"
#include "support/pattern_bytes.h"
#include "support/xex_builder.h"
#include "support/zx02_inputs.h"

namespace atr::test {
namespace {

// Without the loading text the loader takes two sectors, which the broken-stream test asserts and
// its offsets rest on.
NoDosOptions quiet(std::int32_t sectors = 0) {
    NoDosOptions options;
    options.showLoading = false;
    options.sectors = sectors;
    return options;
}

// The data bytes of the disk, sector 1 first (all sectors are 128 bytes).
Bytes diskBytes(const DiskImage& image) {
    return sectorBytes(image, 1, image.sectorCount);
}

// The offset counts from byte 0 of sector 1, and a write may cross sectors: offset 383 is the last
// byte of sector 3, 384 the first of sector 4. Nothing here checks the end of the disk, so callers
// must keep offset plus length within it.
void putBytes(DiskImage& image, std::size_t offset, const Bytes& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        image.sector(1 + static_cast<std::uint32_t>((offset + i) / 128))[(offset + i) % 128] =
            bytes[i];
}

// Gives the offset of the first match, in the same count putBytes takes. Without a match the
// search returns the end, so the result is the size of the whole disk and must not be written to.
std::size_t find(const DiskImage& image, const Bytes& pattern) {
    const Bytes bytes = diskBytes(image);
    return static_cast<std::size_t>(
        std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) - bytes.begin());
}

// "kind place" of each finding, all of them problems.
std::vector<std::string> kindsAndPlaces(const DiskImage& image) {
    // A note fails the calling test but is still collected, so the comparison that follows shows
    // it too.
    std::vector<std::string> found;
    for (const Finding& finding : noDosFindings(image)) {
        EXPECT_FALSE(finding.note) << finding.message;
        found.push_back(finding.kind + " " + finding.place);
    }
    return found;
}

DiskFiles threePrograms() {
    return {{{"intro.xex", XexBuilder().segment(0x3000, {0xEA, 0x60}).run(0x3000).bytes()},
             {"river.xex", XexBuilder().segment(0x2000, patternBytes(3000, 1)).bytes()},
             {"game.xex", XexBuilder().segment(0x2000, patternBytes(900, 2)).bytes()},
             {"demo.xex", XexBuilder().segment(0x4000, patternBytes(10, 3)).bytes()}},
            "",
            {}};
}

TEST(NoDosCheck, DisksAsBuiltHaveNoFindings) {
    const Bytes xex = XexBuilder().segment(0x2000, shapedBytes(Shape::Text, 3000)).bytes();
    NoDosOptions intro;
    intro.intro = true;
    DiskFiles withPicture = threePrograms();
    withPicture.picture = {'|'};
    const BuiltDisk disks[] = {buildDisk(xex), buildDisk(xex, quiet()),
                               buildDisk(xex, packedOptions()), buildDisk(threePrograms(), intro),
                               buildDisk(withPicture, packedOptions())};
    for (const BuiltDisk& disk : disks) {
        DiskImage image = disk.image;
        const std::unique_ptr<FileSystem> fs = openFileSystem(image);
        EXPECT_TRUE(fs->checkConsistency().empty()) << fs->dosName();
    }
}

// A single program from sector 3 (a two-sector loader) on a 20-sector disk.
TEST(NoDosCheck, BrokenStreamsAndBootSectorsAreNamedWhereTheyBreak) {
    const BuiltDisk disk =
        buildDisk(XexBuilder().segment(0x2000, patternBytes(300, 3)).bytes(), quiet(20));
    ASSERT_EQ(disk.report.bootSectors, 2u);
    const std::size_t stream = 2 * 128;
    // The program's FF FF, in sector 4 behind the RUN preset and the $0600 routine.
    const std::size_t program = stream + 8 + basicOffSegments({}).size();
    // Index 3 counted from zero is sector 4. The cases below expect that number, so a prologue of
    // another length must stop the test here rather than shift the places.
    ASSERT_EQ(program / 128, 3u);
    // bytesOnDisk counts from the start of the stream and includes the four-byte end mark, so this
    // is the mark's first byte.
    const std::size_t endMark = stream + disk.report.programs.at(0).bytesOnDisk - 4;
    // At program, +2 is the start address and +4 the end address, low byte first. FF 1F makes the
    // end $1FFF, below $2000; 00 F0 makes it $F000, a segment of 53249 bytes on a disk of 2560. A
    // start address of $0000 announces packed data in the program, hence the zx02 finding, but is
    // a plain stream fault in the prologue. Overwriting the end mark and the rest with FF leaves
    // only markers to read, so the stream breaks off in the last sector, 20.
    const struct {
        const char* what;
        std::size_t offset;
        Bytes bytes;
        std::vector<std::string> found;
    } cases[] = {
        {"a boot byte", 40, {0x77}, {"check-byte sectors 1-2"}},
        {"no FF FF", stream, {0x00, 0x00}, {"stream sector 3"}},
        {"prologue segment at $0000", stream + 8, {0x00, 0x00}, {"stream sector 3"}},
        {"ends before it starts", program + 4, {0xFF, 0x1F}, {"stream sector 4"}},
        {"past the disk", program + 4, {0x00, 0xF0}, {"stream sector 4"}},
        {"packed garbage",
         program + 2,
         {0, 0, 0, 0x20, 255, 255, 255, 255, 255, 255, 255, 255},
         {"zx02 sector 4"}},
        {"no end mark", endMark, Bytes(20 * 128 - endMark, 0xFF), {"stream sector 20"}},
    };
    for (const auto& c : cases) {
        // A fresh copy per case keeps the faults apart; the exact comparison then also proves that
        // one fault brings no second finding.
        DiskImage image = disk.image;
        putBytes(image, c.offset, c.bytes);
        EXPECT_EQ(kindsAndPlaces(image), c.found) << c.what;
    }

    DiskImage image = disk.image;
    putBytes(image, program + 4, {0xFF, 0x1F});
    EXPECT_EQ(noDosFindings(image).at(0).message,
              "the first stream (from sector 3) breaks off in sector 4: the segment "
              "$2000-$1FFF ends before it starts");
}

// The menu's table: the count at +12, first sectors at +13 (low) and +23 (high).
TEST(NoDosCheck, MenuEntriesMustPointAtAStreamOfTheirOwn) {
    NoDosOptions intro;
    intro.intro = true;
    const BuiltDisk disk = buildDisk(threePrograms(), intro);
    // The signature stands three bytes into the menu program, behind its opening jump. The search
    // looks at raw disk bytes, so it relies on the menu being stored unpacked, as it is with these
    // options.
    const std::size_t table = find(disk.image, {'M', 'E', 'N', 'U'}) - 3;
    const std::uint32_t menuLast = disk.report.menuLastSector;
    const std::uint32_t lastUsed = disk.report.lastUsedSector;
    // k counts from zero while the messages count keys from 1. The sector is split over the two
    // tables: 900 is $0384, so $84 goes to +13+k and $03 to +23+k.
    const auto pointAt = [&](std::size_t k, std::uint32_t sector) {
        DiskImage image = disk.image;
        putBytes(image, table + 13 + k, {static_cast<std::uint8_t>(sector)});
        putBytes(image, table + 23 + k, {static_cast<std::uint8_t>(sector >> 8)});
        return image;
    };
    const std::uint32_t game = disk.report.programs.at(1).firstSector;
    // A valid entry lies after the menu's last sector, within the disk, and where a stream begins;
    // the first three cases each break one of these. In the fourth, DEMO.XEX points at the sound
    // stream of GAME.XEX, so both read well and only the shared sectors give it away; the finding
    // goes to the later program.
    const struct {
        const char* what;
        DiskImage image;
        std::vector<std::string> found;
        std::string message;
    } cases[] = {
        {"beyond the disk",
         pointAt(2, 900),
         {"menu DEMO.XEX"},
         "the menu's key 3 (DEMO.XEX) points at sector 900, beyond the disk's 720 sectors"},
        {"into the menu stream",
         pointAt(0, menuLast),
         {"menu RIVER.XEX"},
         "the menu's key 1 (RIVER.XEX) points at sector " + std::to_string(menuLast) +
             ", not after the menu's stream (sectors 4-" + std::to_string(menuLast) + ")"},
        {"at no stream",
         pointAt(1, lastUsed + 1),
         {"menu GAME.XEX"},
         "the menu's key 2 (GAME.XEX) points at sector " + std::to_string(lastUsed + 1) +
             ", where no stream begins"},
        {"at another's stream",
         pointAt(2, game),
         {"stream DEMO.XEX"},
         "the streams of GAME.XEX (sectors " + std::to_string(game) + "-" +
             std::to_string(disk.report.programs.at(1).lastSector) + ") and DEMO.XEX (sectors " +
             std::to_string(game) + "-" + std::to_string(disk.report.programs.at(1).lastSector) +
             ") overlap"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kindsAndPlaces(c.image), c.found) << c.what;
        // The list compared just above holds one finding, so at(0) is the one meant; if it were
        // empty, at() would throw and fail the test.
        EXPECT_EQ(noDosFindings(c.image).at(0).message, c.message) << c.what;
    }
}

// Random damage: the check never fails, and finds something wherever the listing fails.
TEST(NoDosCheck, WhateverStopsTheListingIsFound) {
    NoDosOptions intro = packedOptions();
    intro.intro = true;
    const BuiltDisk disks[] = {buildDisk(threePrograms(), intro),
                               buildDisk(XexBuilder()
                                             .segment(0x3000, shapedBytes(Shape::Text, 3000))
                                             .segment(0x6000, shapedBytes(Shape::Screen, 960))
                                             .bytes(),
                                         packedOptions())};
    int listingFailed = 0;
    for (const BuiltDisk& disk : disks) {
        // Damage stays within the used sectors, where it can hit the loader or a stream.
        const std::uint32_t used = disk.report.lastUsedSector;
        for (std::uint32_t seed = 1; seed <= 200; ++seed) {
            DiskImage image = disk.image;
            // Seeding with the loop's number makes each damaged disk repeatable from the seed
            // printed on failure.
            std::mt19937 rng(seed);
            // One to four bytes are changed; the count is drawn once, before the loop. A drawn
            // byte may equal the old one, so a few disks can stay sound.
            for (int i = 0, damages = 1 + static_cast<int>(rng() % 4); i < damages; ++i) {
                image.sector(1 + rng() % used)[rng() % 128] = static_cast<std::uint8_t>(rng());
            }
            // Damage to the loader can make the disk no longer count as NoDOS; the promise tested
            // here does not cover such images.
            if (!isNoDosDisk(image)) continue;
            std::vector<Finding> findings;
            ASSERT_NO_THROW(findings = noDosFindings(image)) << "seed " << seed;
            // Only an AtrError counts as a failed listing; another exception type would escape and
            // fail the test. The reverse is not asked: findings are allowed where the listing
            // succeeds, as with a wrong check byte.
            try {
                readNoDosFiles(image);
            } catch (const AtrError& error) {
                ++listingFailed;
                EXPECT_FALSE(findings.empty()) << "seed " << seed << ": " << error.what();
            }
        }
    }
    // Guards against an empty pass: if hardly any of the 400 images stopped the listing, the
    // expectation in the handler would have proved nothing.
    EXPECT_GT(listingFailed, 20);
}

}  // namespace
}  // namespace atr::test
