// Our template images as the bytes show them: geometry, the empty file system of each DOS, no
// DOS identity but our boot DOS's, and the MEMLO profiles of their families.
#include "templates/template_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string_view>

#include "fs/atr_error.h"
#include "fs/dos2/dos2_fs.h"
#include "image/disk_image.h"
#include "templates/boot_code.h"
#include "templates/memlo.h"
#include "templates/template_catalogue.h"

namespace atr::test {
namespace {

// The name has to be a catalogue name; letter case does not matter. The check is an EXPECT because
// a function with a return value cannot use ASSERT macros.
DiskImage imageOf(const std::string& name) {
    const Template* row = findTemplate(name);
    EXPECT_NE(row, nullptr) << name;
    return templateImage(*row);
}

// Reads two bytes, low byte first, at an offset within one sector; the field must not cross the
// end of the sector.
std::uint32_t le16At(const DiskImage& image, std::uint32_t sector, std::size_t offset) {
    return le16(image.sector(sector).data() + offset);
}

TEST(TemplateImages, EveryRowHasAnImageOfItsGeometry) {
    // The geometry column of the catalogue: 1040 x 128 for ED, 720 x 256 for DD and so on.
    const std::map<std::string_view, std::pair<int, int>> exceptions = {
        {"dos275ed", {1040, 128}},   {"mydos455ed", {1040, 128}},  {"mydos180k", {1440, 128}},
        {"mydos360k", {1440, 256}},  {"mydos720k", {2880, 256}},   {"wolfdos", {1440, 128}},
        {"sparta720k", {2880, 256}}, {"bwdos130", {1040, 128}},    {"dosxl230dd", {720, 256}},
        {"superdos29", {720, 256}},  {"superdos43t", {1040, 128}}, {"turbodos25", {720, 256}},
        {"turbodosxe", {1040, 128}}, {"dosxe360k", {1440, 256}}};
    for (const Template& row : templateCatalogue()) {
        // A NoDOS disk has no stored image, so asking for one must throw rather than return an
        // empty disk.
        if (row.name == "nodos") {
            EXPECT_THROW(templateImage(row), AtrError);
            continue;
        }
        // The expected geometry is settled in steps and the last match wins: single density by
        // default, then the table, then the name endings for enhanced density, and finally the
        // FreeDOS 2 names.
        std::pair<int, int> geometry{720, 128};
        if (exceptions.count(row.name)) geometry = exceptions.at(row.name);
        if (row.name.ends_with("ed") || row.name.ends_with("edhs")) {
            geometry = {1040, 128};
        }
        if (row.name.starts_with("freedos2")) {
            // The size in the name decides the sector count at 256 bytes each: 720 * 256 is 180
            // KB, 1440 gives 360 KB and 2880 gives 720 KB. Endings such as hs do not matter, as
            // the size is searched for anywhere in the name.
            geometry = {row.name.find("180k") != std::string::npos   ? 720
                        : row.name.find("360k") != std::string::npos ? 1440
                                                                     : 2880,
                        256};
        }
        const DiskImage image = imageOf(row.name);
        EXPECT_EQ(image.sectorCount, static_cast<std::uint32_t>(geometry.first)) << row.name;
        EXPECT_EQ(image.sectorSize, geometry.second) << row.name;
        EXPECT_FALSE(image.fullSizeBootSectors) << row.name;  // 256-byte images: short boot sectors
    }
}

TEST(TemplateImages, Dos2FamilyVtocsAreThoseOfAFreshlyFormattedDisk) {
    // The counts follow from the sectors in use. DOS 2 cannot use sector 720, so 719 less three
    // boot sectors, the VTOC and eight directory sectors leaves 707; DOS 1 has one boot sector and
    // gets 709. MyDOS does use sector 720 and has 708. Its larger disks lose another sector when
    // the map outgrows one: 1040 - 13 = 1027. For dos275ed the free count here covers the first
    // map only; the other 303 of the 1010 are counted in the second VTOC.
    const struct {
        const char* name;
        int code;
        int total;
        int free;
    } cases[] = {
        {"dos25", 2, 707, 707},       {"dosxl230dd", 2, 707, 707},
        {"dos1", 1, 709, 709},        {"dos275ed", 2, 1010, 707},
        {"mydos455", 2, 708, 708},    {"mydos455ed", 3, 1027, 1027},
        {"mydos180k", 3, 1427, 1427}, {"mydos360k", 3, 1428, 1428},
        {"mydos720k", 4, 2867, 2867}, {"litedos", 0x40, 720, 715},
    };
    for (const auto& c : cases) {
        const DiskImage image = imageOf(c.name);
        EXPECT_EQ(image.sector(360)[0], c.code) << c.name;
        EXPECT_EQ(le16At(image, 360, 1), static_cast<std::uint32_t>(c.total)) << c.name;
        EXPECT_EQ(le16At(image, 360, 3), static_cast<std::uint32_t>(c.free)) << c.name;
        // The eight directory sectors must be zero throughout, which is an empty directory in
        // these file systems.
        for (std::uint32_t s = 361; s <= 368; ++s) {
            const auto directory = image.sector(s);
            EXPECT_TRUE(
                std::all_of(directory.begin(), directory.end(), [](auto b) { return b == 0; }))
                << c.name << " sector " << s;
        }
    }
}

// The map starts at byte 10 with the highest bit first, and a set bit means free. Sector 360 is
// bit 0x80 of byte 10 + 45 = 55. On 128-byte sectors this holds up to sector 943; beyond that the
// index leaves the VTOC sector.
bool freeInDos2Map(const DiskImage& image, std::uint32_t s) {
    return image.sector(360)[10 + s / 8] & (0x80 >> (s % 8));
}

TEST(TemplateImages, FreeMapsLeaveTheSystemSectorsInUse) {
    const DiskImage dos2 = imageOf("dos25");
    // Sector 0 does not exist on a disk but has a bit in the map, which must read as used. The
    // rest are the edges of the boot area, the VTOC and the directory; the next loop takes their
    // neighbours.
    for (std::uint32_t s : {0u, 1u, 3u, 360u, 361u, 368u})
        EXPECT_FALSE(freeInDos2Map(dos2, s)) << s;
    for (std::uint32_t s : {4u, 359u, 369u, 719u})
        EXPECT_TRUE(freeInDos2Map(dos2, s)) << s;

    const DiskImage dos1 = imageOf("dos1");
    EXPECT_TRUE(freeInDos2Map(dos1, 2));  // one boot sector
    EXPECT_FALSE(freeInDos2Map(dos1, 1));

    // DOS 2.5: the second VTOC maps sectors 48-1023, repeats the first map below 720 and leaves
    // 720 unused.
    const DiskImage dos25 = imageOf("dos275ed");
    const auto second = dos25.sector(1024);
    const auto freeInSecond = [&](std::uint32_t s) {
        // The map begins at sector 48, a multiple of eight, so the bit number needs no correction.
        // Sector 1023 is the lowest bit of byte 121, just before the free count in bytes 122-123.
        return second[(s - 48) / 8] & (0x80 >> (s % 8));
    };
    EXPECT_TRUE(freeInSecond(48));
    EXPECT_FALSE(freeInSecond(360));
    EXPECT_FALSE(freeInSecond(720));
    EXPECT_TRUE(freeInSecond(721));
    EXPECT_TRUE(freeInSecond(1023));
    // This count covers only the sectors the first VTOC does not reach: 721 to 1023 are 303.
    EXPECT_EQ(le16(second.data() + 122), 303u);

    // MyDOS on 1440 x 128: the map continues from sector 360 into 359, which is not free.
    const DiskImage myDos = imageOf("mydos180k");
    const auto freeInMyDos = [&](std::uint32_t s) {
        // The byte number counts on across sectors, and the sector number goes down as it grows.
        // Sector 1440 gives 1440 / 8 + 10 = 190, which is byte 62 of sector 359; sector 720 gives
        // byte 100 and is still in sector 360.
        const std::uint32_t byte = s / 8 + 10;
        return myDos.sector(360 - byte / 128)[byte % 128] & (0x80 >> (s % 8));
    };
    EXPECT_TRUE(freeInMyDos(1440));
    // Unlike DOS 2, MyDOS treats sector 720 as an ordinary data sector.
    EXPECT_TRUE(freeInMyDos(720));
    EXPECT_FALSE(freeInMyDos(359));
    EXPECT_FALSE(freeInMyDos(360));
    EXPECT_TRUE(freeInMyDos(358));
}

// Our boot DOS lives in the sectors after the boot sectors, which the free map leaves out.
TEST(TemplateImages, TheBootDosSectorsAreNoDataSectors) {
    for (const Template& row : templateCatalogue()) {
        if (row.boot != BootCode::BootDos) continue;
        DiskImage image = templateImage(row);
        // The engine is built directly with the variant of the row, so the test reads the free map
        // without depending on how a disk is recognised.
        const Dos2Fs fs(image, std::get<Dos2Variant>(row.fileSystem));
        const std::uint32_t last = bootSectorsOf(row);
        // More than the usual three boot sectors, otherwise the loop below would not reach a
        // sector of the boot DOS at all.
        EXPECT_GT(last, 3u) << row.name;
        for (std::uint32_t s = 1; s <= last; ++s)
            EXPECT_FALSE(fs.isFree(s)) << row.name << " sector " << s;
        // The very next sector must be free, so the reserved area is neither too short nor too
        // long.
        EXPECT_TRUE(fs.isFree(last + 1)) << row.name;
    }
}

TEST(TemplateImages, SpartaVolumesHaveBitmapRootAndVolumeName) {
    // The bitmap starts at sector 4 and the root's sector map follows it: one bitmap sector puts
    // the map at 5, two put it at 6. BW-DOS has two sectors fewer to give than the other volume
    // with two bitmap sectors, ten in place of eight, because its directory needs a sector map and
    // a data sector.
    const struct {
        const char* name;
        std::uint32_t bitmaps;
        std::uint32_t rootMap;
        std::uint32_t free;
        std::uint8_t sizeByte;
    } cases[] = {{"sparta32g", 1, 5, 720 - 7, 0x80},
                 {"sparta720k", 2, 6, 2880 - 8, 0x00},
                 {"bwdos130", 2, 6, 1040 - 10, 0x80}};
    for (const auto& c : cases) {
        const DiskImage image = imageOf(c.name);
        const auto boot = image.sector(1);
        EXPECT_EQ(boot[7], 0x80) << c.name;
        EXPECT_EQ(boot[32], 0x20) << c.name;
        EXPECT_EQ(le16(boot.data() + 9), c.rootMap) << c.name;
        EXPECT_EQ(le16(boot.data() + 11), image.sectorCount) << c.name;
        EXPECT_EQ(le16(boot.data() + 13), c.free) << c.name;
        EXPECT_EQ(boot[15], c.bitmaps) << c.name;
        EXPECT_EQ(le16(boot.data() + 16), 4u) << c.name;
        EXPECT_EQ(std::string(boot.begin() + 22, boot.begin() + 30), "NEWDISK ") << c.name;
        // This is the low byte of the sector size, so 128 shows as 0x80 and 256 as 0x00.
        EXPECT_EQ(boot[31], c.sizeByte) << c.name;
        // A directory is reached in two steps: the boot sector names the sector map, and the word
        // at byte 4 of the map names the first data sector, here the one right after it.
        const std::uint32_t rootData = le16(image.sector(c.rootMap).data() + 4);
        EXPECT_EQ(rootData, c.rootMap + 1) << c.name;
        const auto header = image.sector(rootData);
        EXPECT_EQ(header[0], 0x28);
        EXPECT_EQ(std::string(header.begin() + 6, header.begin() + 17), "MAIN       ");
    }
    // BW-DOS: the root holds the directory DOS, whose header points back at the root.
    const DiskImage bw = imageOf("bwdos130");
    const auto root = bw.sector(7);
    // Directory entries are 23 bytes long and the header counts as one, so 46 means the header and
    // a single entry.
    EXPECT_EQ(le24(root.data() + 3), 46u);
    // The entry for DOS starts at byte 23, right after the header. Its fields lie at the same
    // offsets: the map sector at 23 + 1 and the name at 23 + 6.
    EXPECT_EQ(root[23], 0x28);
    EXPECT_EQ(std::string(root.begin() + 29, root.begin() + 40), "DOS        ");
    const std::uint32_t dosMap = le16(root.data() + 24);
    // Follows the same two steps as for the root, from the entry to the sector map and from there
    // to the data.
    const auto dosHeader = bw.sector(le16(bw.sector(dosMap).data() + 4));
    // The subdirectory's header names the sector map of its parent, 6 as in the table above. Its
    // length of 23 shows that it holds nothing but its header.
    EXPECT_EQ(le16(dosHeader.data() + 1), 6u);
    EXPECT_EQ(le24(dosHeader.data() + 3), 23u);
}

TEST(TemplateImages, DosXeVolumesCarryTheirRecognitionFields) {
    for (const char* name : {"dosxe", "dosxe360k"}) {
        const DiskImage image = imageOf(name);
        const auto boot = image.sector(1);
        EXPECT_EQ(boot[0], 0x58);
        EXPECT_EQ(boot[1], 3);
        EXPECT_EQ(le16(boot.data() + 7), 1840u);
        // The top bit of this byte is masked out, so the check holds whether it is set or not.
        EXPECT_EQ(boot[34] & 0x7F, 0x52);
        // The sector size is stored high byte first, unlike the other words read here.
        EXPECT_EQ(boot[46] * 256 + boot[47], image.sectorSize);
        // Cluster 4: sector 4, or sectors 8 and 9 on 128-byte disks.
        const std::uint32_t allocation = image.sectorSize == 256 ? 4 : 8;
        // The same word is kept in the boot sector and in the allocation cluster, and the two
        // copies must agree.
        EXPECT_EQ(le16(image.sector(allocation).data() + 2), le16(boot.data() + 24)) << name;
    }
    // 720 sectors at two sectors to a cluster make 360 clusters.
    EXPECT_EQ(le16(imageOf("dosxe").sector(1).data() + 24), 360u);
}

// Only the rows that hold a DOS, our boot DOS, carry its marks: FreeDOS's name and autorun
// pattern, by which DOS tools know the disk; our WolfDOS row only the pattern of its disks.
TEST(TemplateImages, NoTemplateClaimsADosItDoesNotHold) {
    // The search respects letter case, so some names are listed in more than one spelling. "AR0"
    // is also part of the longer pattern, which is why the condition below accepts both by their
    // ending.
    const std::string_view identities[] = {"FreeDOS", "????????AR0", "AR0",    "WR0",   "Sparta",
                                           "SPARTA",  "XDOS",        "MyDOS",  "MYDOS", "LITEDOS",
                                           "BW-DOS",  "Atari",       "ATARI",  "DOS 2.", "DUP"};
    for (const Template& row : templateCatalogue()) {
        if (row.name == "nodos") continue;
        const Bytes bytes = templateImage(row).toBytes();
        for (std::string_view identity : identities) {
            const bool held = (row.boot == BootCode::BootDos &&
                               (identity == "FreeDOS" || identity.ends_with("AR0"))) ||
                              (row.name == "wolfdos" && identity == "WR0");
            const bool found = std::search(bytes.begin(), bytes.end(), identity.begin(),
                                           identity.end()) != bytes.end();
            // This works in both directions: a foreign name must be absent, and the marks of our
            // boot DOS must be present in the rows that carry it.
            EXPECT_EQ(found, held) << row.name << " holds " << identity;
        }
    }
}

TEST(TemplateImages, FamiliesAreRecognisedByTheirMemloProfiles) {
    // The values come from the configuration bytes in each template. For dos25 that is five drives
    // and three buffers: 0x19CC + 5 * 144 + 3 * 128 = 0x1E1C.
    const struct {
        const char* name;
        const char* label;
        int memlo;
    } cases[] = {
        {"dos25", "Atari DOS 2.x", 0x1E1C},
        {"dos275ed", "Atari DOS 2.x", 0x1E1C},
        {"dosxl230", "OSS DOS XL / OS/A+ / SmartDOS", 2 * 128 + 3 * 128 + 0x1A7C},
        {"smartdos61", "OSS DOS XL / OS/A+ / SmartDOS", 2 * 128 + 3 * 128 + 0x1A7C},
        {"mydos455", "MyDOS / WolfDOS", 3 * 256 + 0x1C9F},
        {"wolfdos", "MyDOS / WolfDOS", 3 * 256 + 0x1C9F},
        {"dos1", "Atari DOS 1", 4 * 128 + 3 * 128 + 128 + 0x2680},
        {"dos2d64", "DOS II/D, Turbo DOS 2.5", 4 * 128 + 0x1E00},
        {"turbodos25", "DOS II/D, Turbo DOS 2.5", 4 * 128 + 0x1E00},
        {"topdos11", "TOP-DOS 1.1", 3 * 128 + 128 + 0x1A7C},
        {"xdos24", "XDOS 2.43N", 0x1BF0 + 2 * 256},
        {"xdos24f", "XDOS 2.43F", 0x1D70 + 2 * 256},
    };
    for (const auto& c : cases) {
        const std::optional<MemloState> state = recogniseMemlo(imageOf(c.name));
        ASSERT_TRUE(state) << c.name;
        EXPECT_EQ(state->dosLabel, c.label) << c.name;
        EXPECT_EQ(state->memlo, c.memlo) << c.name;
    }
    // These families must give no result rather than a plausible but wrong address; mydos720k is
    // in the list as the one exception.
    for (const char* name : {"litedos", "superdos29", "topdos15", "sparta32g", "bwdos130",
                             "dosxe", "mydos720k"}) {
        const std::optional<MemloState> state = recogniseMemlo(imageOf(name));
        if (std::string_view(name).starts_with("mydos")) {
            EXPECT_TRUE(state) << name;  // a MyDOS-formatted blank disk keeps MyDOS's boot layout
        } else {
            EXPECT_FALSE(state) << name;
        }
    }
}

}  // namespace
}  // namespace atr::test
