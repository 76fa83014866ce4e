// Recognising and setting drives and buffers on crafted boot sectors of every profile, on the
// fixed-MEMLO disks and on real DOS boot sectors.
#include "templates/memlo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fs/atr_error.h"
#include "support/error_of.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"

namespace atr::test {
namespace {

// A 720-sector disk whose sector 1 begins with `header` (bytes 0-8) and holds the configuration
// bytes 9-13.
DiskImage bootDisk(std::initializer_list<std::uint8_t> header, std::uint8_t buffers,
                   std::uint8_t drives, std::uint16_t base) {
    // The blank disk leaves bytes 0-13 to the steps below and to the caller. Byte 11 is not set
    // here, so a test that depends on it writes it itself.
    DiskImage image = makeBlankImage(128, 720);
    const auto boot = image.sector(1);
    // The nine-byte headers used here end just before byte 9. A longer list would be partly
    // overwritten by the configuration bytes that follow, because the copy runs first.
    std::copy(header.begin(), header.end(), boot.begin());
    boot[9] = buffers;
    boot[10] = drives;
    // The base address is stored low byte first: 0x19CC puts 0xCC in byte 12 and 0x19 in byte 13.
    boot[12] = static_cast<std::uint8_t>(base & 0xFF);
    boot[13] = static_cast<std::uint8_t>(base >> 8);
    return image;
}

// A const initializer_list at namespace scope keeps its backing array alive for the whole program,
// so the builders below can read it from inside any test.
const std::initializer_list<std::uint8_t> dos2Header = {0x00, 0x03, 0x00, 0x07, 0x40,
                                                        0x15, 0x4C, 0x14, 0x07};
const std::initializer_list<std::uint8_t> xdosHeader = {0x58, 0x03, 0x00, 0x07, 0xE0,
                                                        0x07, 0x38, 0xB0, 0x17};

// Puts the two-byte instruction STA with a zero-page operand at bytes 99-100 of sector 2. The boot
// header alone does not decide the family: operand 0x24 gives Atari DOS 2.x, 0x43 gives the OSS
// group, and another value such as 0x99 gives no match. The base is the same 0x19CC for both
// families, so expected MEMLO values differ only by drives and buffers.
DiskImage dos2Disk(std::uint8_t storeOperand, std::uint8_t buffers, std::uint8_t drives) {
    DiskImage image = bootDisk(dos2Header, buffers, drives, 0x19CC);
    image.sector(2)[99] = 0x85;
    image.sector(2)[100] = storeOperand;
    return image;
}

// The drive byte must be 0xFF for a match; the near-miss test changes just that byte to 0x01 and
// expects a refusal. The base 0x4321 is a decoy: if it leaked into the result, the expected MEMLO
// values would not come out. The variant byte after 0xA0 separates 0xE0 (N) from 0xEA (F).
DiskImage xdosDisk(std::uint8_t variant, std::uint8_t buffers) {
    DiskImage image = bootDisk(xdosHeader, buffers, 0xFF, 0x4321);
    image.sector(1)[42] = 0xA0;
    image.sector(1)[43] = variant;
    return image;
}

struct ProfileCase {
    const char* what;
    DiskImage image;
    const char* label;
    int buffers;
    // -1 means that the profile offers no drive setting, whatever the drive byte of the disk
    // holds; otherwise this is the byte itself, one bit for each drive.
    int driveMask;
    int memlo;
};

TEST(MemloProfiles, EachFamilyIsRecognisedWithItsMemlo) {
    // MEMLO is the base plus the memory for drives and buffers. The DOS 2.5 row has two bits set
    // in 0x03 and three buffers: 0x19CC + 2 * 144 + 3 * 128 = 0x1C6C. Mask 0x8F has five bits set,
    // so 5 * 144 gives 0x1E1C; drive 8 counts as one drive, not as eight. MyDOS counts 256 bytes
    // for a buffer and nothing for drives. The XDOS N row is 0x1BF0 + 2 * 256 = 0x1DF0.
    const ProfileCase cases[] = {
        {"DOS 2.5 example", dos2Disk(0x24, 3, 0x03), "Atari DOS 2.x", 3, 0x03, 0x1C6C},
        {"DOS 2.x with drive 8", dos2Disk(0x24, 3, 0x8F), "Atari DOS 2.x", 3, 0x8F, 0x1E1C},
        {"OSS", dos2Disk(0x43, 2, 0x07), "OSS DOS XL / OS/A+ / SmartDOS", 2, 0x07,
         3 * 128 + 2 * 128 + 0x19CC},
        {"MyDOS", bootDisk({0x4D, 0x03, 0x00, 0x07, 0xE0, 0x07, 0x4C, 0x14, 0x07}, 4, 0xFF, 0x1C9F),
         "MyDOS / WolfDOS", 4, -1, 4 * 256 + 0x1C9F},
        {"DOS 1", bootDisk({0x00, 0x01, 0x00, 0x07, 0x00, 0x13, 0x4C, 0x12, 0x07}, 3, 0x0F, 0x2680),
         "Atari DOS 1", 3, 0x0F, 4 * 128 + 3 * 128 + 128 + 0x2680},
        {"DOS II/D", bootDisk({0x00, 0x03, 0x00, 0x07, 0xFB, 0x12, 0x38, 0xB0, 0x28}, 4, 0, 0x1E00),
         "DOS II/D, Turbo DOS 2.5", 4, -1, 4 * 128 + 0x1E00},
        {"DOS II/D flag C4",
         bootDisk({0xC4, 0x03, 0x00, 0x07, 0xFB, 0x12, 0x38, 0xB0, 0x28}, 1, 0, 0x1E00),
         "DOS II/D, Turbo DOS 2.5", 1, -1, 128 + 0x1E00},
        {"TOP-DOS", bootDisk({0xC0, 0x03, 0x00, 0x07, 0x40, 0x15, 0x4C, 0x24, 0x07}, 2, 3, 0x1A7C),
         "TOP-DOS 1.1", 2, -1, 2 * 128 + 128 + 0x1A7C},
        // The XDOS base is fixed, whatever bytes 12-13 hold.
        {"XDOS N", xdosDisk(0xE0, 2), "XDOS 2.43N", 2, -1, 0x1DF0},
        {"XDOS F", xdosDisk(0xEA, 2), "XDOS 2.43F", 2, -1, 0x1D70 + 512},
    };
    for (const ProfileCase& c : cases) {
        const std::optional<MemloState> state = recogniseMemlo(c.image);
        // The state is dereferenced in the lines below, so an empty result has to end the test
        // here.
        ASSERT_TRUE(state) << c.what;
        EXPECT_EQ(state->dosLabel, c.label) << c.what;
        EXPECT_EQ(state->buffers, c.buffers) << c.what;
        EXPECT_EQ(state->driveMask, c.driveMask) << c.what;
        EXPECT_EQ(state->memlo, c.memlo) << c.what;
    }
}

TEST(MemloProfiles, NearMissesAreNotRecognised) {
    DiskImage image = dos2Disk(0x99, 3, 3);  // neither STA $24 nor STA $43
    EXPECT_FALSE(recogniseMemlo(image));
    image = xdosDisk(0xE0, 2);
    // One changed byte is enough: an XDOS header whose drive byte is not 0xFF must not fall
    // through to some other profile.
    image.sector(1)[10] = 0x01;
    EXPECT_FALSE(recogniseMemlo(image));
    // A disk of three sectors, and of another sector size, must be turned down without a match.
    // The next line does the same for a disk of the usual size whose boot sector is blank.
    EXPECT_FALSE(recogniseMemlo(makeBlankImage(256, 3)));
    EXPECT_FALSE(recogniseMemlo(makeBlankImage(128, 720)));
}

// Bit 7 of byte 11 says that bit 7 of the drive byte is not a drive. With 0x83 in byte 10 the
// count is then two drives rather than three, which the factor 2 * 144 below shows.
TEST(MemloProfiles, Dos2ByteElevenKeepsBit7OutOfTheDrives) {
    DiskImage image = dos2Disk(0x24, 3, 0x83);
    image.sector(1)[11] = 0x80;
    EXPECT_EQ(recogniseMemlo(image)->memlo, 2 * 144 + 3 * 128 + 0x19CC);
    // Passing -1 leaves the buffer count alone. The new mask 0x01 is merged with the kept bit:
    // 0x83 becomes 0x81.
    setMemlo(image, 0x01, -1);
    EXPECT_EQ(image.sector(1)[10], 0x81);  // bit 7 keeps its value
    // With the flag cleared the whole byte belongs to the drives again, so the same call now turns
    // 0x81 into 0x01.
    image.sector(1)[11] = 0x00;
    setMemlo(image, 0x01, -1);
    EXPECT_EQ(image.sector(1)[10], 0x01);
}

TEST(MemloProfiles, SettingChecksTheProfileLimits) {
    // The disk is taken by value, so a setting that succeeds or is stored in part changes only the
    // copy and the const disks can serve several checks.
    const auto failure = [](DiskImage image, int mask, int buffers) {
        return errorOf([&] { setMemlo(image, mask, buffers); });
    };
    const DiskImage myDos =
        bootDisk({0x4D, 0x03, 0x00, 0x07, 0xE0, 0x07, 0x4C, 0x14, 0x07}, 3, 0, 0x1C9F);
    const DiskImage dos1 =
        bootDisk({0x00, 0x01, 0x00, 0x07, 0x00, 0x13, 0x4C, 0x12, 0x07}, 3, 0x0F, 0x2680);
    EXPECT_EQ(
        failure(myDos, 0x01, -1),
        "MyDOS / WolfDOS: the number of drives is not configurable, use only buffers (-n=,N)");
    // "no error" is what errorOf gives when nothing was thrown. MyDOS takes nine buffers, while
    // the DOS 2.x check below is refused for the same number.
    EXPECT_EQ(failure(myDos, -1, 9), "no error");
    // 0x11 asks for drives 1 and 5. Bit 4 lies outside the four drives of DOS 1, so the whole mask
    // is refused.
    EXPECT_EQ(failure(dos1, 0x11, -1), "Atari DOS 1: drives 1-4 only");
    EXPECT_EQ(failure(dos2Disk(0x24, 3, 3), -1, 9), "Atari DOS 2.x: at most 8 sector buffers");
    EXPECT_EQ(failure(makeBlankImage(128, 720), -1, 1),
              "MEMLO can be set only on Atari DOS 1/2.x, OS/A+, DOS XL, SmartDOS, DOS II/D, Turbo "
              "DOS 2.5, TOP-DOS 1.1, XDOS, MyDOS and WolfDOS disks");

    // The drive byte is stored before the buffer count is refused.
    DiskImage image = dos2Disk(0x24, 3, 0x03);
    // The mask is valid but nine buffers are too many. A caller that catches the error must
    // therefore expect a disk that is already partly changed.
    EXPECT_THROW(setMemlo(image, 0x07, 9), AtrError);
    EXPECT_EQ(image.sector(1)[10], 0x07);
    EXPECT_EQ(image.sector(1)[9], 3);
    setMemlo(image, -1, 5);
    EXPECT_EQ(image.sector(1)[9], 5);
    EXPECT_EQ(image.sector(1)[10], 0x07);
}

// Boot sectors whose 384 bytes end in "NoDOS" (q = 3), as our NoDOS builder writes them.
DiskImage noDosDisk() {
    DiskImage image = makeBlankImage(128, 720);
    image.sector(1)[1] = 3;
    // Offset 123 plus five characters ends exactly at byte 128 of sector 3, the last of the 384
    // boot bytes. The terminating zero is not copied, since it would fall outside the sector.
    std::memcpy(image.sector(3).data() + 123, "NoDOS", 5);
    return image;
}

// Builds the three things recognition looks at, each in its own boot sector: the store to MEMLO in
// sector 1, the autorun pattern in sector 2 and the identity text in sector 3.
DiskImage freeDosDisk(const std::string& identity, bool withStore) {
    DiskImage image = makeBlankImage(128, 720);
    std::memcpy(image.sector(2).data() + 10, "????????AR0", 11);
    std::memcpy(image.sector(3).data() + 20, identity.data(), identity.size());
    if (withStore) {
        // 6502 code: LDA #$34, STA $02E7, LDA #$12, STA $02E8. It stores 0x1234 in MEMLO, low byte
        // first, and the test expects that value back from the operands.
        const std::uint8_t store[] = {0xA9, 0x34, 0x8D, 0xE7, 0x02, 0xA9, 0x12, 0x8D, 0xE8, 0x02};
        std::memcpy(image.sector(1).data() + 60, store, sizeof store);
    }
    return image;
}

TEST(MemloFixed, NoDosAndFreeDosShowTheMemloOfTheirBootCode) {
    const std::optional<MemloState> noDos = recogniseMemlo(noDosDisk());
    ASSERT_TRUE(noDos);
    EXPECT_EQ(noDos->dosLabel, "NoDOS (no DOS in memory)");
    EXPECT_EQ(noDos->buffers, -1);
    EXPECT_EQ(noDos->memlo, 0x0700);

    // The label comes from a search in a fixed order, not from the position in the sector: 1.1
    // wins although 2.0 stands before it. An unlisted 2.5 is shown as 2.0, and the bare name as
    // 1.0.
    const struct {
        const char* identity;
        const char* label;
    } freeDoses[] = {{"FreeDOS 2.1", "FreeDOS 2.1"},
                     {"FreeDOS 2.0 FreeDOS 1.1", "FreeDOS 1.1"},  // the first of the list wins
                     {"FreeDOS 2.5", "FreeDOS 2.0"},
                     {"FreeDOS", "FreeDOS 1.0"}};
    for (const auto& c : freeDoses) {
        const std::optional<MemloState> state = recogniseMemlo(freeDosDisk(c.identity, true));
        ASSERT_TRUE(state) << c.identity;
        EXPECT_EQ(state->dosLabel, c.label);
        EXPECT_EQ(state->buffers, -1);
        EXPECT_EQ(state->memlo, 0x1234);
    }
    // Without the store instructions there is no address to report, so a correct name alone is not
    // enough. The next line shows that the name must also match in letter case.
    EXPECT_FALSE(recogniseMemlo(freeDosDisk("FreeDOS 2.1", false)));
    EXPECT_FALSE(recogniseMemlo(freeDosDisk("FREEDOS", true)));

    DiskImage image = noDosDisk();
    // Being recognised does not make a disk configurable: a state with buffers of -1 has nothing
    // to set, and the call throws.
    EXPECT_THROW(setMemlo(image, -1, 3), AtrError);
}

TEST(MemloProfiles, RealDosBootSectorsAreRecognised) {
    const std::filesystem::path folder = corpusDirectory() / "bootsectors";
    // The real boot sectors are optional data, so a checkout without them skips this test instead
    // of failing.
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no corpus";
    const struct {
        const char* file;
        const char* label;
    } cases[] = {{"respeqt_atari_dos2_boot.bin", "Atari DOS 2.x"},
                 {"respeqt_mydos_boot.bin", "MyDOS / WolfDOS"}};
    for (const auto& c : cases) {
        const Bytes boot = readBytes(folder / c.file);
        // The size check guards the loop below, which reads three times 128 bytes from the buffer
        // without further tests.
        ASSERT_EQ(boot.size(), 384u);
        DiskImage image = makeBlankImage(128, 720);
        for (std::uint32_t n = 1; n <= 3; ++n) {
            // Sectors count from 1 but the file from 0: sector 2 takes bytes 128-255.
            std::copy_n(boot.begin() + (n - 1) * 128, 128, image.sector(n).begin());
        }
        const std::optional<MemloState> state = recogniseMemlo(image);
        ASSERT_TRUE(state) << c.file;
        EXPECT_EQ(state->dosLabel, c.label);
    }
}

}  // namespace
}  // namespace atr::test
