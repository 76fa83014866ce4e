/*
 * Checks the read-only view given to disks and tapes that have no file system of their own. Images
 * are built in memory or taken from a corpus, then opened either by making BootFs directly or
 * through openFileSystem, which also has to choose the right reader. The tests compare the listed
 * names, sizes and entry numbers with what readFile returns for the same entries. Boot code is
 * expected without the 6-byte header of sector 1, and Turbo 2000 programs are expected as
 * binary-load files, which loadXex takes apart again. Corpus tests are skipped where the corpus is
 * not installed.
 */
#include "fs/boot/boot_fs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "fs/boot/nodos_files.h"
#include "fs/factory.h"
#include "support/atx_builder.h"
#include "support/cas_builder.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"
#include "support/run_vorka.h"

namespace atr {
namespace {

using test::errorOf;

using test::CasBuilder;
using test::patternBytes;

std::vector<std::string> namesOf(const std::vector<DirEntry>& entries) {
    std::vector<std::string> names;
    for (const DirEntry& entry : entries)
        names.push_back(entry.fileName);
    return names;
}

// A disk whose sector 1 starts a boot record of `bootSectors` sectors; sector n holds byte n.
DiskImage bootDisk(std::uint32_t sectorCount, std::uint8_t bootSectors) {
    DiskImage image = makeBlankImage(128, sectorCount);
    for (std::uint32_t n = 1; n <= sectorCount; ++n) {
        auto sector = image.sector(n);
        // The cast wraps above 255, so sector 256 holds zeros and sector 257 holds ones.
        std::fill(sector.begin(), sector.end(), static_cast<std::uint8_t>(n));
    }
    // Only the flag and the sector count are replaced. From offset 2 on, sector 1 still holds its
    // fill byte, which the boot code checks rely on.
    auto boot = image.sector(1);
    boot[0] = 0;
    boot[1] = bootSectors;
    return image;
}

DiskImage loadTape(const Bytes& tape) {
    DiskImage image;
    image.loadBytes(tape);
    return image;
}

// Memory after loading a binary-load file, with which bytes were loaded.
struct LoadedMemory {
    Bytes bytes = Bytes(65536, 0);
    std::vector<bool> loaded = std::vector<bool>(65536, false);
};

// Walks the segments of a binary-load file as a loader would: skip any FF FF marker, read the
// start and end address, copy the bytes. The end address is inclusive, so 0x2000 to 0x2003 means 4
// bytes. Later segments overwrite earlier ones. The final check on p reports bytes left over after
// the last whole segment.
LoadedMemory loadXex(const Bytes& xex) {
    LoadedMemory memory;
    std::size_t p = 0;
    while (p + 4 <= xex.size()) {
        if (xex[p] == 0xFF && xex[p + 1] == 0xFF) {
            p += 2;
            continue;
        }
        const std::uint16_t start = le16(&xex[p]);
        const std::uint16_t end = le16(&xex[p + 2]);
        EXPECT_LE(start, end);
        EXPECT_LE(p + 4 + (end - start + 1u), xex.size());
        // EXPECT only records a failure and carries on, so this break is what keeps the copy below
        // from reading past the end of the file.
        if (start > end || p + 4 + (end - start + 1u) > xex.size()) break;
        // The counter is 32 bits wide because a segment may end at 0xFFFF, where a 16-bit counter
        // would wrap to 0 and never leave the loop.
        for (std::uint32_t a = start; a <= end; ++a) {
            memory.bytes[a] = xex[p + 4 + (a - start)];
            memory.loaded[a] = true;
        }
        p += 4 + (end - start + 1u);
    }
    EXPECT_EQ(p, xex.size());
    return memory;
}

TEST(BootFsTest, BootDiskShowsBootCodeAndWholeImage) {
    DiskImage image = bootDisk(720, 3);
    BootFs fs(image);
    const auto entries = fs.listDirectory(false);
    ASSERT_EQ(namesOf(entries), (std::vector<std::string>{"BOOT.BIN", "IMAGE.ATR"}));
    // Three sectors of 128 bytes less the 6-byte boot header, 3 * 128 - 6 = 378.
    EXPECT_EQ(entries[0].size, 378u);
    EXPECT_EQ(entries[0].sectorCount, 3u);
    EXPECT_EQ(entries[1].size, 16u + 720u * 128u);
    // The 16-byte ATR header pushes the file just over 720 sectors' worth of bytes, so the count
    // rounds up to 721.
    EXPECT_EQ(entries[1].sectorCount, 721u);
    EXPECT_EQ(entries[1].path, "IMAGE.ATR");

    const Bytes boot = fs.readFile(entries[0]);
    ASSERT_EQ(boot.size(), 378u);
    EXPECT_EQ(boot[0], 1);    // sector 1 from offset 6
    // Sector 1 gives 128 - 6 = 122 bytes, offsets 0 to 121, so sector 2 begins at 122.
    EXPECT_EQ(boot[122], 2);  // sector 2
    EXPECT_EQ(boot[377], 3);  // last byte of sector 3

    const Bytes atr = fs.readFile(entries[1]);
    ASSERT_EQ(atr.size(), entries[1].size);
    // Loading the extracted file again proves that it is a complete image with the same data, not
    // only one of the right length.
    DiskImage copy;
    copy.loadBytes(atr);
    EXPECT_EQ(copy.sectorCount, 720u);
    EXPECT_EQ(copy.data, image.data);
}

TEST(BootFsTest, BootCodeIsCutToTheDiskAndLeftOutWhenThereIsNone) {
    // The boot record claims 255 sectors on a disk of 4, so the size must stop at the end of the
    // disk.
    DiskImage shortDisk = bootDisk(4, 255);
    EXPECT_EQ(BootFs(shortDisk).listDirectory(false)[0].size, 4u * 128u - 6u);

    // A sector count of 0 means no boot code, and the entry is left out rather than listed empty.
    DiskImage noBoot = bootDisk(720, 0);
    EXPECT_EQ(namesOf(BootFs(noBoot).listDirectory(false)),
              (std::vector<std::string>{"IMAGE.ATR"}));
}

// On a disk with 256-byte sectors the first three still count as 128 bytes each, which gives 378
// bytes again. The last one must be byte 127 of sector 3, and the mark in sector 4 must not be
// reached.
TEST(BootFsTest, DoubleDensityBootSectorsAreTheirShortForm) {
    DiskImage image = makeBlankImage(256, 720);
    image.sector(1)[1] = 3;
    image.sector(3)[127] = 0x33;
    image.sector(4)[0] = 0x44;
    const Bytes boot = bootCode(image);
    ASSERT_EQ(boot.size(), 378u);
    EXPECT_EQ(boot.back(), 0x33);
}

TEST(BootFsTest, IsReadOnlyAndNamesItsKind) {
    DiskImage disk = bootDisk(720, 1);
    BootFs fs(disk);
    EXPECT_EQ(fs.dosName(), "No file system (boot disk)");
    EXPECT_TRUE(fs.isReadOnly());
    EXPECT_FALSE(fs.hasSubdirectories());
    EXPECT_FALSE(fs.hasTimestamps());
    EXPECT_EQ(fs.freeSectors(), 0u);
    EXPECT_EQ(fs.bytesPerDataSector(), 128u);
    const std::string readOnly = "No file system (boot disk) disks are read-only";
    // The refusal has to come before the arguments are looked at, and its text is built from
    // dosName(), as the tape further down shows with its own name.
    EXPECT_EQ(errorOf([&] { fs.writeFile("", "A.B", {}, {}); }), readOnly);
    EXPECT_EQ(errorOf([&] { fs.deleteFile(fs.listDirectory(false)[0]); }), readOnly);
    EXPECT_EQ(errorOf([&] { fs.makeDirectory("", "D", {}); }), readOnly);
    EXPECT_EQ(errorOf([&] { fs.clearFreeSpace(); }), readOnly);

    DiskImage tape = loadTape(CasBuilder().file(Bytes{1}).build());
    EXPECT_EQ(BootFs(tape).dosName(), "Cassette tape");
    // A single turbo block is enough to change the name of the tape's kind.
    DiskImage turbo = loadTape(CasBuilder().turboBlock(0, Bytes{1}).build());
    EXPECT_EQ(BootFs(turbo).dosName(), "Cassette tape (Turbo 2000)");
    EXPECT_EQ(errorOf([&] { BootFs(turbo).renameFile({}, "X"); }),
              "Cassette tape (Turbo 2000) disks are read-only");
}

TEST(BootFsTest, UnknownFileNumbersAreNotFound) {
    DiskImage disk = bootDisk(720, 1);
    DiskImage tape = loadTape(CasBuilder().file(Bytes{0, 1, 2, 3, 4, 5}).build());
    for (DiskImage* image : {&disk, &tape}) {
        BootFs fs(*image);
        // Entry numbers come from the caller and must be checked against what the image holds.
        // 65536 is the number of the first turbo file on a tape, and this tape has no turbo
        // blocks.
        for (std::uint32_t index : {2u, 9u, 11u, 65536u, 4000000000u}) {
            DirEntry entry;
            entry.entryIndex = index;
            EXPECT_EQ(errorOf([&] { fs.readFile(entry); }), "file not found") << index;
        }
    }
    // Entry 1 stands for IMAGE.ATR on a boot disk. A tape offers no such file, so there the number
    // must be refused.
    DirEntry imageAtr;
    imageAtr.entryIndex = 1;
    EXPECT_EQ(errorOf([&] { BootFs(tape).readFile(imageAtr); }), "file not found");
}

TEST(BootFsTest, TapeListsBootRecordTapeFilesAndTurboFiles) {
    Bytes bootFile = patternBytes(300);
    // Two records of 128 bytes less the 6-byte header make the 250 bytes expected for BOOT.BIN.
    // The same tape file is listed again in full as TAPE1.BIN.
    bootFile[1] = 2;  // two boot records
    const Bytes second = patternBytes(40, 9);
    const Bytes game = patternBytes(1000, 5);
    DiskImage image = loadTape(CasBuilder()
                                   .file(bootFile)
                                   .file(second)
                                   .turboPair(3, "GAME", 0x2000, 0x2010, game)
                                   .build());
    const auto tapeFs = openFileSystem(image);
    EXPECT_EQ(tapeFs->dosName(), "Cassette tape (Turbo 2000)");
    const auto entries = tapeFs->listDirectory(false);
    ASSERT_EQ(namesOf(entries),
              (std::vector<std::string>{"BOOT.BIN", "TAPE1.BIN", "TAPE2.BIN", "GAME.XEX"}));
    EXPECT_EQ(entries[0].size, 250u);
    EXPECT_EQ(entries[1].size, 300u);
    // 300 bytes fill two records of 128 and part of a third.
    EXPECT_EQ(entries[1].sectorCount, 3u);
    EXPECT_EQ(tapeFs->readFile(entries[2]), second);
    // Turbo files are numbered from 65536, apart from the numbers of the standard tape files.
    EXPECT_EQ(entries[3].entryIndex, 65536u);
    EXPECT_FALSE(entries[3].isDamaged);

    const Bytes xex = tapeFs->readFile(entries[3]);
    EXPECT_EQ(entries[3].size, xex.size());
    // The program is checked by what ends up in memory, not by its exact segment layout.
    const LoadedMemory memory = loadXex(xex);
    for (std::size_t i = 0; i < game.size(); ++i) {
        ASSERT_TRUE(memory.loaded[0x2000 + i]);
        ASSERT_EQ(memory.bytes[0x2000 + i], game[i]) << i;
    }
    // The byte after the program must stay untouched, which catches an end address that is one too
    // high.
    EXPECT_FALSE(memory.loaded[0x2000 + game.size()]);
    // 0x02E0 is where a binary-load file stores its run address, low byte first.
    EXPECT_EQ(le16(&memory.bytes[0x02E0]), 0x2010);
}

struct TurboCase {
    const char* what;
    std::uint8_t type;
    std::string name;
    std::uint16_t load;
    std::size_t length;
    const char* listed;
    bool isBinaryLoad;  // the data is wrapped as a binary-load file
};

TEST(BootFsTest, TurboPairsAreNamedFromTheirHeader) {
    // Data is wrapped as a binary-load file only if the type is 3, there is at least one byte, and
    // the last byte fits in memory. From 0xFFF8, 8 bytes end at 0xFFFF and fit, while 9 would end
    // at 0x10000 and are listed raw as .BIN. An extension in the name is kept, and a blank name
    // becomes TURBO1. Leading spaces, special characters, control and high bytes become % and two
    // hex digits, and so does % itself.
    const TurboCase cases[] = {
        {"binary load", 3, "GAME", 0x2000, 10, "GAME.XEX", true},
        {"other type", 1, "GAME", 0x2000, 10, "GAME.BIN", false},
        {"no data", 3, "GAME", 0x2000, 0, "GAME.BIN", false},
        {"past the top of memory", 3, "GAME", 0xFFF8, 9, "GAME.BIN", false},
        {"to the top of memory", 3, "GAME", 0xFFF8, 8, "GAME.XEX", true},
        {"own extension", 3, "GAME.OBJ", 0x2000, 10, "GAME.OBJ", true},
        {"blank name", 3, "", 0x2000, 10, "TURBO1.XEX", true},
        {"inner space kept", 3, "MY GAME", 0x2000, 10, "MY GAME.XEX", true},
        {"leading space and specials", 3, " A*B/C%", 0x2000, 10, "%20A%2AB%2FC%25.XEX", true},
        {"control and high bytes", 3, std::string("\x01Z\x9B", 3), 0x2000, 10, "%01Z%9B.XEX", true},
    };
    for (const TurboCase& c : cases) {
        DiskImage image = loadTape(
            CasBuilder().turboPair(c.type, c.name, c.load, 0, patternBytes(c.length)).build());
        BootFs fs(image);
        const auto entries = fs.listDirectory(false);
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].fileName, c.listed) << c.what;
        const Bytes contents = fs.readFile(entries[0]);
        if (c.isBinaryLoad) {
            // The 12 extra bytes are the FF FF marker, 4 address bytes before the data, and a
            // 6-byte segment that sets the run address.
            EXPECT_EQ(contents.size(), c.length + 12) << c.what;
        } else {
            EXPECT_EQ(contents, patternBytes(c.length)) << c.what;
        }
    }
}

// Blocks that form no header and data pair are listed one by one. Their numbers count all blocks
// of the tape from 1, including those used in pairs: GAME takes blocks 4 and 5, so the last one is
// BLOCK06.
TEST(BootFsTest, LoneBlocksAndDamagedPairs) {
    Bytes shortHeader(16, ' ');
    shortHeader[0] = 3;
    DiskImage image = loadTape(CasBuilder()
                                   .turboBlock(0xFF, Bytes{1, 2, 3})
                                   .turboBlock(0x00, shortHeader)  // 16 bytes: not a header
                                   .turboBlock(0xFF, Bytes{4}, false)
                                   .turboPair(3, "GAME", 0x3000, 0, Bytes{7})
                                   .turboBlock(0x00, Bytes(17, ' '))  // header without data
                                   .build());
    // Index 4 is the fifth block. The flag is changed before the BootFs is made and listed, so the
    // entry can reflect it.
    image.turboBlocks[4].checksumOk = false;  // the pair's data block
    BootFs fs(image);
    const auto entries = fs.listDirectory(false);
    ASSERT_EQ(namesOf(entries),
              (std::vector<std::string>{"BLOCK01.BIN", "BLOCK02.BIN", "BLOCK03.BIN", "GAME.XEX",
                                        "BLOCK06.BIN"}));
    EXPECT_FALSE(entries[0].isDamaged);
    EXPECT_TRUE(entries[2].isDamaged);
    // Bad data alone marks the pair as damaged, although its header is good.
    EXPECT_TRUE(entries[3].isDamaged);
    EXPECT_EQ(fs.readFile(entries[0]), (Bytes{1, 2, 3}));
    // A header without data after it is still readable, as its own 17 bytes.
    EXPECT_EQ(fs.readFile(entries[4]), Bytes(17, ' '));
}

TEST(BootFsTest, TurboNamesAreMadeUnique) {
    DiskImage image = loadTape(CasBuilder()
                                   .file(Bytes{0, 0, 0})
                                   .turboPair(3, "GAME", 0x2000, 0, Bytes{1})
                                   .turboPair(3, "game", 0x2000, 0, Bytes{2})
                                   .turboPair(3, "GAME", 0x2000, 0, Bytes{3})
                                   .turboPair(1, "TAPE1.BIN", 0x2000, 0, Bytes{4})
                                   .build());
    BootFs fs(image);
    const auto entries = fs.listDirectory(false);
    ASSERT_EQ(namesOf(entries), (std::vector<std::string>{"TAPE1.BIN", "GAME.XEX", "game~2.XEX",
                                                          "GAME~3.XEX", "TAPE1~2.BIN"}));
    // Offset 6 is the first data byte, after the 2-byte marker and the 4 address bytes. It tells
    // the three GAME programs apart.
    EXPECT_EQ(fs.readFile(entries[3]).at(6), 3);
    EXPECT_EQ(fs.readFile(entries[4]), Bytes{4});
}

// A NoDOS disk: boot sectors ending in "NoDOS", one plain program stream after them.
DiskImage noDosDisk() {
    DiskImage image = makeBlankImage(128, 720);
    auto boot = image.sector(1);
    boot[1] = 3;
    // Offset 123 plus 5 characters is 128, so the text ends exactly at the end of sector 3, the
    // last boot sector.
    std::memcpy(image.sector(3).data() + 123, "NoDOS", 5);
    // Two FF FF markers, then a segment from 0x2000 to 0x2003, low bytes first, with its 4 data
    // bytes. The zeros after it are not part of the program.
    const Bytes stream{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x20, 0x03, 0x20, 1, 2, 3, 4, 0, 0, 0, 0};
    std::copy(stream.begin(), stream.end(), image.sector(4).begin());
    return image;
}

TEST(BootFsTest, NoDosDiskShowsItsPrograms) {
    DiskImage image = noDosDisk();
    const auto fs = openFileSystem(image);
    EXPECT_EQ(fs->dosName(), noDosName(image));
    const auto entries = fs->listDirectory(false);
    // The expected values come from readNoDosFiles on the same image, so this test covers how its
    // results are turned into directory entries, not how the stream is parsed.
    const std::vector<NoDosFile> files = readNoDosFiles(image);
    ASSERT_EQ(entries.size(), files.size() + 1);
    EXPECT_EQ(entries[0].fileName, "BOOT.BIN");
    EXPECT_EQ(entries[0].size, 378u);
    EXPECT_EQ(entries[0].sectorCount, 3u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(entries[i + 1].fileName, files[i].name);
        // Number 0 is the boot code and 1 stays reserved for the whole image, which a NoDOS disk
        // does not offer, so programs start at 2.
        EXPECT_EQ(entries[i + 1].entryIndex, i + 2);
        // Both sector numbers are inclusive, hence the + 1.
        EXPECT_EQ(entries[i + 1].sectorCount, files[i].lastSector - files[i].firstSector + 1);
        EXPECT_EQ(fs->readFile(entries[i + 1]), files[i].contents);
    }
    DirEntry imageAtr;
    imageAtr.entryIndex = 1;
    EXPECT_EQ(errorOf([&] { fs->readFile(imageAtr); }), "file not found");
}

TEST(BootFsTest, AtxWithoutDosOpensAsBootDisk) {
    Bytes boot(128, 0xAB);
    boot[0] = 0;
    boot[1] = 1;
    DiskImage image;
    // The track holds only sector 1. The rest of the disk is absent from the ATX file, yet the
    // image still counts as a full 720 sectors below.
    image.loadBytes(test::AtxBuilder(0).addTrack(0, {{1, 0, boot}}).build());
    const auto fs = openFileSystem(image);
    EXPECT_EQ(fs->dosName(), "No file system (boot disk)");
    const auto entries = fs->listDirectory(false);
    ASSERT_EQ(namesOf(entries), (std::vector<std::string>{"BOOT.BIN", "IMAGE.ATR"}));
    // One boot sector less its 6-byte header leaves 122 bytes.
    EXPECT_EQ(fs->readFile(entries[0]), Bytes(122, 0xAB));
    const Bytes atr = fs->readFile(entries[1]);
    EXPECT_EQ(atr.size(), 16u + 720u * 128u);
    DiskImage copy;
    copy.loadBytes(atr);
    // The whole image is handed out as an ATR file even though it was loaded from an ATX file.
    EXPECT_EQ(copy.sourceKind, ImageKind::Atr);
    EXPECT_EQ(copy.data, image.data);
}

// Boot disks from the corpus: ATR files open with no engine (they hold no DOS); the boot-disk
// reader, made directly, shows their boot records and the whole image.
TEST(BootFsTest, CorpusBootDisks) {
    const auto corpus = test::corpusDirectory();
    if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "corpus not available";
    struct Disk {
        const char* file;
        std::uint32_t bootRecords;  // byte 1 of sector 1
        std::size_t imageBytes;     // data bytes after any header correction
    };
    const Disk disks[] = {
        {"atr-boot/acid800.atr", 19, 92160},
        {"atr-boot/bootcassettemaker_512sec.atr", 114, 65536},
        {"atr-boot/figforth_boot_and_screens.atr", 98, 92160},
        {"atr-boot/forth_screens_nodos.atr", 0, 92160},
        {"atr-boot/fujinet_election_26bootsec.atr", 26, 92160},
        {"atr-boot/fujinet_hisioboot_15sec.atr", 15, 1920},
        {"atr-boot/fujinet_plato_118bootsec.atr", 118, 92160},
        {"atr-boot/kboot_xex_loader.atr", 3, 3456},
        {"atr-boot/respeqt_diag_14sec.atr", 14, 1792},
        {"atr-boot/respeqt_diag_ext_17sec.atr", 17, 2176},
        // Its header declares 720 sectors; the file holds 4.
        {"atr-damaged/header_size_mismatch_4sec.atr", 4, 512},
    };
    for (const Disk& disk : disks) {
        DiskImage image;
        image.loadFile(corpus / disk.file);
        // The error is expected for ATR files only. An ATX image without a DOS falls back to the
        // boot disk reader, as the test above shows.
        EXPECT_EQ(errorOf([&] { openFileSystem(image); }), "unknown DOS format") << disk.file;
        BootFs fs(image);
        const auto entries = fs.listDirectory(false);
        ASSERT_FALSE(entries.empty());
        const DirEntry& whole = entries.back();
        EXPECT_EQ(whole.fileName, "IMAGE.ATR") << disk.file;
        EXPECT_EQ(whole.size, 16 + disk.imageBytes) << disk.file;
        EXPECT_EQ(fs.readFile(whole).size(), 16 + disk.imageBytes) << disk.file;
        // A count of 0 leaves IMAGE.ATR as the only entry, so there is no boot code to compare.
        if (disk.bootRecords == 0) {
            EXPECT_EQ(entries.size(), 1u) << disk.file;
            continue;
        }
        ASSERT_EQ(entries.size(), 2u) << disk.file;
        // The count is limited by the size of the image. The disk with 15 boot sectors holds
        // exactly 15 * 128 = 1920 bytes, so all of it but the 6-byte header is boot code, 1914
        // bytes.
        const std::size_t bootBytes =
            std::min<std::size_t>(disk.bootRecords * 128u, disk.imageBytes) - 6;
        EXPECT_EQ(entries[0].size, bootBytes) << disk.file;
        const Bytes boot = fs.readFile(entries[0]);
        ASSERT_EQ(boot.size(), bootBytes);
        EXPECT_TRUE(std::equal(boot.begin(), boot.end(), image.data.begin() + 6)) << disk.file;
    }
}

TEST(BootFsTest, CorpusAtxOpens) {
    const auto path = test::corpusDirectory() / "atx" / "fujinet_autorun.atx";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus not available";
    DiskImage image;
    image.loadFile(path);
    BootFs boot(image);
    const auto raw = boot.listDirectory(false);
    ASSERT_EQ(namesOf(raw), (std::vector<std::string>{"BOOT.BIN", "IMAGE.ATR"}));
    // This disk declares 6 boot sectors, which gives 6 * 128 - 6 = 762 bytes.
    EXPECT_EQ(raw[0].size, 6u * 128u - 6u);
    EXPECT_EQ(boot.readFile(raw[1]).size(), 16u + 720u * 128u);
    // The disk holds a DOS 2 file system with five programs; without that engine it is shown
    // as a boot disk.
    const auto fs = openFileSystem(image);
    const auto entries = fs->listDirectory(false);
    // Equal names mean that openFileSystem fell back to the boot disk reader, so both outcomes are
    // accepted, each with its own listing.
    if (fs->dosName() == boot.dosName()) {
        EXPECT_EQ(namesOf(entries), namesOf(raw));
    } else {
        EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"DEMO1.PB", "DEMO2.PB", "DEMO3.PB",
                                                              "DEMO4.PB", "DEMO5.PB"}));
    }
}

TEST(BootFsTest, CorpusTapes) {
    const auto dir = test::corpusDirectory() / "cas";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "corpus not available";
    struct Tape {
        const char* file;
        std::vector<std::string> names;
        std::vector<std::uint32_t> sizes;
    };
    // Record counts from the manifest: BCM tapes have a 564-byte boot file (4 full records and
    // one of 52 bytes) and a 32-byte program; the 77-block tape holds 3 standard records and
    // 73 records of a custom format, which are not standard records.
    const Tape tapes[] = {
        {"bcm_xex.cas", {"BOOT.BIN", "TAPE1.BIN", "TAPE2.BIN"}, {558, 564, 32}},
        {"bcm_xex_osb.cas", {"BOOT.BIN", "TAPE1.BIN", "TAPE2.BIN"}, {558, 564, 32}},
        {"fujinet_hello.cas", {"TAPE1.BIN"}, {45}},
        {"fujinet_test_77blocks.cas", {"BOOT.BIN", "TAPE1.BIN"}, {378, 384}},
    };
    for (const Tape& tape : tapes) {
        DiskImage image;
        image.loadFile(dir / tape.file);
        const auto fs = openFileSystem(image);
        EXPECT_EQ(fs->dosName(), "Cassette tape") << tape.file;
        const auto entries = fs->listDirectory(false);
        EXPECT_EQ(namesOf(entries), tape.names) << tape.file;
        // A wrong number of names does not stop the test, so the loop is bounded by both lists to
        // stay inside the shorter one.
        for (std::size_t i = 0; i < entries.size() && i < tape.sizes.size(); ++i) {
            EXPECT_EQ(entries[i].size, tape.sizes[i]) << tape.file << " " << entries[i].fileName;
            EXPECT_EQ(fs->readFile(entries[i]).size(), tape.sizes[i]) << tape.file;
        }
    }
}

}  // namespace
}  // namespace atr
