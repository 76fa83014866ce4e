// DCM (DiskComm) archives: every block type, sector numbering across passes, whole disks packed
// and unpacked, and damaged archives that give clear errors.
#include <gtest/gtest.h>

#include <random>

#include "fs/atr_error.h"
#include "fs/dos2/dos2_test_util.h"
#include "image/dcm.h"
#include "image/disk_image.h"
#include "support/dcm_builder.h"
#include "support/dos2_builder.h"
#include "support/error_of.h"
#include "support/pattern_bytes.h"
#include "support/temp_dir.h"

namespace atr::test {
namespace {

constexpr std::uint8_t next = 0x80;  // the block's next sector is the following one

// The name matters for very short input: an empty archive has no signature, yet the test of cut
// archives expects the DCM error for it.
DiskImage loadDcmBytes(const Bytes& bytes) {
    DiskImage image;
    image.loadBytes(bytes, "disk.dcm");
    return image;
}

Bytes sectorBytes(const DiskImage& image, std::uint32_t n) {
    const auto bytes = image.sector(n);
    return Bytes(bytes.begin(), bytes.end());
}

// Sector 1 uncompressed, then sector 2 as the block under test changes it.
Bytes afterBlock(std::uint8_t type, const Bytes& body, std::uint8_t density = 0) {
    // The pass starts at sector 4, so the plain block fills sector 4 and the block under test
    // sector 5. Both lie past the boot sectors, which in double density keep only 128 of their 256
    // bytes.
    const std::size_t size = density == 1 ? 256 : 128;
    const DiskImage image = loadDcmBytes(DcmBuilder(density)
                                             .pass(4, true)
                                             .block(0x47 | next, patternBytes(size))
                                             .block(type | next, body)
                                             .endPass()
                                             .build());
    return sectorBytes(image, 5);
}

// Blocks describe a sector by its changes from the one before, so each case begins with the same
// pattern and states what must be left of it.
TEST(Dcm, EachBlockTypeChangesThePreviousSector) {
    const Bytes previous = patternBytes(128);
    // Type 0x41 replaces the beginning: the first byte is the last offset to change, and the data
    // follows backwards, so 2, A2, A1, A0 fills offsets 2, 1 and 0.
    Bytes begin = previous;
    begin[0] = 0xA0, begin[1] = 0xA1, begin[2] = 0xA2;
    EXPECT_EQ(afterBlock(0x41, {2, 0xA2, 0xA1, 0xA0}), begin);

    // Type 0x42 has five bytes: the first fills offsets 0 to 123 and the other four go to 124 to
    // 127.
    Bytes dos(128, 0x11);
    dos[124] = 0x22, dos[125] = 0x33, dos[126] = 0x44, dos[127] = 0x55;
    EXPECT_EQ(afterBlock(0x42, {0x11, 0x22, 0x33, 0x44, 0x55}), dos);

    // Type 0x43 alternates plain bytes and runs, each led by the offset where it ends. Here plain
    // bytes 1, 2 go up to offset 2, a run of 7 up to 5, the plain byte 8 up to 6, and a run of
    // 0x99 up to 128.
    Bytes runs(128, 0x99);
    runs[0] = 1, runs[1] = 2, runs[2] = runs[3] = runs[4] = 7, runs[5] = 8;
    EXPECT_EQ(afterBlock(0x43, {2, 1, 2, 5, 7, 6, 8, 128, 0x99}), runs);
    // A first end offset of 0 means no plain bytes, so the run starts at once.
    EXPECT_EQ(afterBlock(0x43, {0, 128, 0x5A}), Bytes(128, 0x5A));
    EXPECT_EQ(afterBlock(0x43, {0, 0, 0x5A}, 1), Bytes(256, 0x5A));  // 0 ends at 256

    // Type 0x44 replaces the end: an offset, then the bytes from there to the end of the sector,
    // here 128 - 125 = 3 of them.
    Bytes end = previous;
    std::fill(end.begin() + 125, end.end(), 0xEE);
    EXPECT_EQ(afterBlock(0x44, {125, 0xEE, 0xEE, 0xEE}), end);

    // Type 0x46 repeats the previous sector unchanged and has no body; type 0x47 carries a whole
    // sector and owes nothing to the previous one.
    EXPECT_EQ(afterBlock(0x46, {}), previous);
    EXPECT_EQ(afterBlock(0x47, Bytes(128, 0x31)), Bytes(128, 0x31));
}

TEST(Dcm, SectorsAreNumberedByTheBlocksAndPasses) {
    // The first pass starts at sector 5, whose block names 100 as the next sector. Sector 100
    // leads on to 101, which repeats it, and the second pass header then moves to 400.
    const DiskImage image = loadDcmBytes(DcmBuilder(0)
                                             .pass(5, false)
                                             .block(0x47, Bytes(128, 5), 100)
                                             .block(0x47 | next, Bytes(128, 100))
                                             .block(0x46 | next, {})
                                             .endPass()
                                             .pass(400, true)
                                             .block(0x47 | next, Bytes(128, 4))
                                             .endPass()
                                             .build());
    EXPECT_EQ(image.sourceKind, ImageKind::Dcm);
    EXPECT_EQ(image.describe(), "720 sectors x 128 bytes (SD)");
    for (std::uint32_t n = 1; n <= image.sectorCount; ++n) {
        // Sectors that no block reaches stay zero, and the disk still has its full 720.
        const std::uint8_t expected = n == 5 ? 5 : n == 100 || n == 101 ? 100 : n == 400 ? 4 : 0;
        ASSERT_EQ(sectorBytes(image, n), Bytes(128, expected)) << "sector " << n;
    }
}

// In a DCM archive density 0 is SD, 1 is DD and 2 is ED.
TEST(Dcm, DensitiesGiveTheirGeometry) {
    const auto single = [](std::uint8_t density, std::uint16_t sector, std::size_t size) {
        return loadDcmBytes(DcmBuilder(density)
                                .pass(sector, true)
                                .block(0x47 | next, Bytes(size, 1))
                                .endPass()
                                .build());
    };
    EXPECT_EQ(single(2, 1, 128).describe(), "1040 sectors x 128 bytes (ED)");
    const DiskImage dd = single(1, 1, 256);
    EXPECT_EQ(dd.describe(), "720 sectors x 256 bytes (DD)");
    EXPECT_FALSE(dd.fullSizeBootSectors);  // sectors 1-3 keep their first 128 bytes
    EXPECT_EQ(dd.data.size(), 384u + 717 * 256);
    // Single and double density disks may be larger than 720 sectors.
    EXPECT_EQ(single(0, 1500, 128).sectorCount, 1500u);
    // The disk grows to the highest sector the archive holds. 9999 is the last number accepted;
    // the damage table below shows 10000 refused, and 1041 refused for ED, which stays at 1040.
    EXPECT_EQ(single(1, 9999, 256).sectorCount, 9999u);
}

TEST(Dcm, PackedDisksUnpackToTheSameSectors) {
    struct Disk {
        Dos2Variant variant;
        std::uint16_t sectorSize;
    };
    for (const Disk& disk : {Disk{Dos2Variant::Dos2, 128}, Disk{Dos2Variant::Dos25, 128},
                             Disk{Dos2Variant::MyDos, 256}}) {
        Dos2Builder builder(disk.variant, disk.sectorSize);
        // One long run, varied bytes and zeros give the packer different kinds of sectors to
        // encode.
        builder.addFile("TEXT.TXT", Bytes(3000, 'A'));
        builder.addFile("DATA.BIN", patternBytes(5000, 3));
        builder.addFile("ZERO.BIN", Bytes(900, 0));
        std::fill_n(builder.sector(1).begin(), 20, 0x5A);
        const DiskImage original = builder.image();
        // Small passes, so that numbering across passes is exercised too.
        const DiskImage unpacked = loadDcmBytes(DcmBuilder::pack(original, 37));
        // The geometry is compared first, so a wrong density shows as such and not only as
        // differing data.
        EXPECT_EQ(unpacked.describe(), original.describe());
        EXPECT_EQ(unpacked.data, original.data) << original.describe();
        EXPECT_FALSE(unpacked.protection.any());
    }
}

TEST(Dcm, TheSignatureIsAFirstPassHeader) {
    // The second byte holds the pass number in its low five bits and the density in bits 5 and 6.
    // 0xA1 is pass 1 with density 1, while 0x61 gives density 3, which does not exist. Four bytes
    // are the least for a signature.
    EXPECT_TRUE(hasDcmSignature(Bytes{0xFA, 0x01, 1, 0}));
    EXPECT_TRUE(hasDcmSignature(Bytes{0xF9, 0xA1, 1, 0}));
    EXPECT_FALSE(hasDcmSignature(Bytes{0xFA, 0x02, 1, 0}));  // pass 2
    EXPECT_FALSE(hasDcmSignature(Bytes{0xFA, 0x61, 1, 0}));  // density 3
    EXPECT_FALSE(hasDcmSignature(Bytes{0xFA, 0x01, 1}));
    // Found by the bytes, whatever the name.
    DiskImage image;
    // The only block repeats a previous sector that was never given, and the archive still loads.
    image.loadBytes(DcmBuilder(0).pass(1, true).block(0xC6, {}).endPass().build(), "x.atr");
    EXPECT_EQ(image.sourceKind, ImageKind::Dcm);
}

TEST(Dcm, DamagedArchivesGiveClearErrors) {
    struct Damage {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    const Bytes sector(128, 1);
    // 0xC1 to 0xC7 are the block types with the bit 0x80 set, and the error prints the byte as
    // stored: 0x48 becomes $C8. Offset 200 lies past a 128-byte sector, and so does an end offset
    // of 0, which stands for 256. In the backward run the plain bytes reach offset 10 and the run
    // then claims to end at 5. The header byte 0xE1 has density 3; 0xA2 is pass 2 with density 1,
    // after a first pass with density 0.
    const Damage damages[] = {
        {"unknown block", DcmBuilder(0).pass(1, true).block(0x48 | next, {}).endPass().build(),
         "damaged DCM file: unknown block type $C8"},
        {"sector 0", DcmBuilder(0).pass(0, true).block(0xC7, sector).endPass().build(),
         "damaged DCM file: sector 0 is outside the disk"},
        {"past ED", DcmBuilder(2).pass(1041, true).block(0xC7, sector).endPass().build(),
         "damaged DCM file: sector 1041 is outside the disk"},
        {"past 9999", DcmBuilder(0).pass(10000, true).block(0xC7, sector).endPass().build(),
         "damaged DCM file: sector 10000 is outside the disk"},
        {"begin offset", DcmBuilder(0).pass(7, true).block(0xC1, {200}).endPass().build(),
         "damaged DCM file: bad offset in sector 7"},
        {"end offset 256", DcmBuilder(0).pass(7, true).block(0xC4, {0}).endPass().build(),
         "damaged DCM file: bad offset in sector 7"},
        {"runs backwards",
         DcmBuilder(0)
             .pass(7, true)
             .block(0xC3, {10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 5, 0})
             .endPass()
             .build(),
         "damaged DCM file: bad offset in sector 7"},
        {"density 3", Bytes{0xFA, 0xE1, 1, 0, 0x45}, "unsupported DCM density"},
        {"density changes",
         DcmBuilder(0)
             .pass(1, false)
             .block(0xC6, {})
             .endPass()
             .raw({0xFA, 0xA2, 1, 0, 0x45})
             .build(),
         "damaged DCM file: the density changes between passes"},
        {"no pass header",
         DcmBuilder(0).pass(1, false).block(0xC6, {}).endPass().raw({0x47}).build(),
         "damaged DCM file: a pass does not begin with a pass header"},
        {"split archive", DcmBuilder(0).pass(1, false, 0xF9).block(0xC6, {}).endPass().build(),
         "the DCM archive goes on in another file: join its parts into one"},
    };
    for (const Damage& damage : damages) {
        // The whole message is compared, so changing its wording in the loader means changing this
        // table too.
        EXPECT_EQ(errorOf([&] { loadDcmBytes(damage.bytes); }), damage.message) << damage.what;
    }
    // Cut anywhere before its end block, an archive ends inside a pass.
    const Bytes whole = DcmBuilder::pack(Dos2Builder(Dos2Variant::Dos2).image());
    // The bound also leaves out the cut that takes only the final byte. Length 0, an empty
    // archive, is the first case.
    for (std::size_t length = 0; length + 1 < whole.size(); length += 7) {
        EXPECT_EQ(errorOf([&] { loadDcmBytes(Bytes(whole.begin(), whole.begin() + length)); }),
                  "damaged DCM file: it ends inside a pass")
            << length;
    }
}

TEST(Dcm, RandomDamageNeverCrashes) {
    Dos2Builder builder(Dos2Variant::MyDos, 256);
    builder.addFile("DATA.BIN", patternBytes(4000, 5));
    const Bytes good = DcmBuilder::pack(builder.image(), 20);
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        Bytes bytes = good;
        for (int hit = 0; hit < 3; ++hit)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        // Damage may hit any byte, headers included, so a refusal is as good as a loaded disk.
        // Only AtrError is caught; any other exception fails the test.
        try {
            const DiskImage image = loadDcmBytes(bytes);
            // The count can exceed 720, since damage may turn the density into ED or raise a
            // sector number.
            EXPECT_GE(image.sectorCount, 720u);
        } catch (const AtrError&) {
        }
    }
}

TEST(Dcm, SavingIsRefused) {
    TempDir dir;
    const DiskImage image =
        loadDcmBytes(DcmBuilder(0).pass(1, true).block(0xC6, {}).endPass().build());
    EXPECT_EQ(errorOf([&] { image.save(dir / "disk.dcm"); }), "DCM images are read-only");
    // As with the other read-only formats, saving must be refused before a temporary file is made.
    EXPECT_FALSE(std::filesystem::exists(dir / "disk.dcm.tmp"));
}

}  // namespace
}  // namespace atr::test
