#include "templates/memlo.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "fs/atr_error.h"
#include "fs/factory.h"

namespace atr {

namespace {

// Sector 1 configuration bytes that the DOS reads at boot to reserve its buffers.
constexpr std::size_t buffersOffset = 9;
constexpr std::size_t drivesOffset = 10;
constexpr std::size_t drivesFlagOffset = 11;  // Atari DOS 2.x: bit 7 set, bit 7 of 10 is no drive
constexpr std::size_t baseOffset = 12;        // 16-bit MEMLO base of the DOS

struct ByteTest {
    int sector;  // 1 or 2
    std::size_t offset;
    std::uint8_t value;
};

struct MemloProfile {
    std::string_view dosLabel;
    std::array<int, 2> firstByte;        // accepted values of s1[0]; -1 for none
    std::array<std::uint8_t, 8> header;  // s1[1] to s1[8]
    std::array<ByteTest, 3> further;
    std::size_t furtherCount;
    int bufferBytes;
    int driveBytes;  // 0: the drives are not configurable
    int driveCount;
    int maxBuffers;
    int extraBytes;
    int fixedBase;  // -1: bytes 12-13 of sector 1
};

// The first profile whose test passes wins. The DOS 2.0 boot sectors (STA $43 in sector 2, as
// OS/A+ has them) whose boot record names a DOS.SYS of 256-byte sectors (+14 = 2) are DOS 2.0D's:
// its initialisation gives each drive that reports double density a buffer of 256 bytes (128 to a
// single-density drive or none); the figure is for double-density drives.
// clang-format off
constexpr MemloProfile profiles[] = {
    {"Atari DOS 2.x", {0x00, -1}, {0x03, 0x00, 0x07, 0x40, 0x15, 0x4C, 0x14, 0x07},
     {{{2, 99, 0x85}, {2, 100, 0x24}}}, 2, 128, 144, 8, 8, 0, -1},
    {"Atari DOS 2.0D", {0x00, -1}, {0x03, 0x00, 0x07, 0x40, 0x15, 0x4C, 0x14, 0x07},
     {{{2, 99, 0x85}, {2, 100, 0x43}, {1, 14, 0x02}}}, 3, 128, 256, 8, 9, 0, -1},
    {"OSS DOS XL / OS/A+ / SmartDOS", {0x00, -1}, {0x03, 0x00, 0x07, 0x40, 0x15, 0x4C, 0x14, 0x07},
     {{{2, 99, 0x85}, {2, 100, 0x43}}}, 2, 128, 128, 8, 9, 0, -1},
    {"MyDOS / WolfDOS", {0x4D, -1}, {0x03, 0x00, 0x07, 0xE0, 0x07, 0x4C, 0x14, 0x07},
     {}, 0, 256, 0, 0, 9, 0, -1},
    {"Atari DOS 1", {0x00, -1}, {0x01, 0x00, 0x07, 0x00, 0x13, 0x4C, 0x12, 0x07},
     {}, 0, 128, 128, 4, 9, 128, -1},
    {"DOS II/D, Turbo DOS 2.5", {0x00, 0xC4}, {0x03, 0x00, 0x07, 0xFB, 0x12, 0x38, 0xB0, 0x28},
     {}, 0, 128, 0, 0, 9, 0, -1},
    {"TOP-DOS 1.1", {0xC0, -1}, {0x03, 0x00, 0x07, 0x40, 0x15, 0x4C, 0x24, 0x07},
     {}, 0, 128, 0, 0, 9, 128, -1},
    {"XDOS 2.43N", {0x58, -1}, {0x03, 0x00, 0x07, 0xE0, 0x07, 0x38, 0xB0, 0x17},
     {{{1, 10, 0xFF}, {1, 42, 0xA0}, {1, 43, 0xE0}}}, 3, 256, 0, 0, 9, 0, 0x1BF0},
    {"XDOS 2.43F", {0x58, -1}, {0x03, 0x00, 0x07, 0xE0, 0x07, 0x38, 0xB0, 0x17},
     {{{1, 10, 0xFF}, {1, 42, 0xA0}, {1, 43, 0xEA}}}, 3, 256, 0, 0, 9, 0, 0x1D70},
};
// clang-format on

constexpr std::string_view atariDos2Label = "Atari DOS 2.x";
// Atari DOS 2.5's drive 8 is its RAM disk in the 130XE's extra memory.
constexpr std::uint8_t ramDiskDrive = 0x80;

constexpr int noDosMemlo = 0x0700;

std::uint8_t byteAt(const DiskImage& image, int sector, std::size_t offset) {
    const auto bytes = image.sector(static_cast<std::uint32_t>(sector));
    return offset < bytes.size() ? bytes[offset] : 0;
}

bool passes(const MemloProfile& profile, const DiskImage& image) {
    const std::uint8_t first = byteAt(image, 1, 0);
    if (first != profile.firstByte[0] && first != profile.firstByte[1]) return false;
    for (std::size_t i = 0; i < profile.header.size(); ++i) {
        if (byteAt(image, 1, i + 1) != profile.header[i]) return false;
    }
    for (std::size_t i = 0; i < profile.furtherCount; ++i) {
        const ByteTest& test = profile.further[i];
        if (byteAt(image, test.sector, test.offset) != test.value) return false;
    }
    return true;
}

const MemloProfile* findProfile(const DiskImage& image) {
    if (image.sectorCount <= 2) return nullptr;
    for (const MemloProfile& profile : profiles) {
        if (passes(profile, image)) return &profile;
    }
    return nullptr;
}

// Atari DOS 2.x may use bit 7 of the drive byte for something else, which byte 11 then says.
bool keepsDriveBit7(const MemloProfile& profile, const DiskImage& image) {
    return profile.dosLabel == atariDos2Label && profile.driveBytes != 0 &&
           (byteAt(image, 1, drivesFlagOffset) & 0x80) != 0;
}

MemloState stateOf(const MemloProfile& profile, const DiskImage& image) {
    const std::uint8_t driveByte = byteAt(image, 1, drivesOffset);
    const int base = profile.fixedBase != -1
                         ? profile.fixedBase
                         : byteAt(image, 1, baseOffset) | (byteAt(image, 1, baseOffset + 1) << 8);
    int drives = 0;
    if (profile.driveBytes != 0) {
        const std::uint8_t counted = keepsDriveBit7(profile, image) ? driveByte & 0x7F : driveByte;
        drives = std::popcount(counted);
    }
    MemloState state;
    state.dosLabel = std::string(profile.dosLabel);
    state.buffers = byteAt(image, 1, buffersOffset);
    state.driveMask = profile.driveBytes != 0 ? driveByte : -1;
    state.driveCount = profile.driveCount;
    state.memlo = drives * profile.driveBytes + profile.bufferBytes * state.buffers +
                  profile.extraBytes + base;
    const bool ramDisk = profile.dosLabel == atariDos2Label && !keepsDriveBit7(profile, image) &&
                         (driveByte & ramDiskDrive) != 0;
    if (ramDisk) state.memloWithoutRamDisk = state.memlo - profile.driveBytes;
    return state;
}

// Our NoDOS loader: the boot sectors end in "NoDOS" and it leaves MEMLO at $0700.
std::optional<MemloState> noDosState(const Bytes& area) {
    if (area.size() < 256) return std::nullopt;
    const std::size_t bootSectors = area[1];
    if (bootSectors < 2 || bootSectors > 7 || area.size() < bootSectors * 128) return std::nullopt;
    if (std::memcmp(area.data() + bootSectors * 128 - 5, "NoDOS", 5) != 0) return std::nullopt;
    return MemloState{"NoDOS (no DOS in memory)", -1, -1, 8, noDosMemlo};
}

// FreeDOS sets MEMLO in its boot code: LDA #lo / STA $02E7 / LDA #hi / STA $02E8.
std::optional<MemloState> freeDosState(const Bytes& area) {
    if (area.size() <= 10 || !containsText(area, "????????AR0") || !containsText(area, "FreeDOS")) {
        return std::nullopt;
    }
    for (std::size_t p = 0; p + 10 <= area.size(); ++p) {
        const std::uint8_t* code = area.data() + p;
        if (code[0] != 0xA9 || code[2] != 0x8D || code[3] != 0xE7 || code[4] != 0x02 ||
            code[5] != 0xA9 || code[7] != 0x8D || code[8] != 0xE8 || code[9] != 0x02) {
            continue;
        }
        std::string label = containsText(area, "FreeDOS 2") ? "FreeDOS 2.0" : "FreeDOS 1.0";
        for (const char* version : {"FreeDOS 1.1", "FreeDOS 2.1", "FreeDOS 1.0", "FreeDOS 2.0"}) {
            if (containsText(area, version)) {
                label = version;
                break;
            }
        }
        return MemloState{label, -1, -1, 8, code[6] * 256 + code[1]};
    }
    return std::nullopt;
}

}  // namespace

std::string memloMachineText(const MemloState& state) {
    if (state.memloWithoutRamDisk == -1) return "";
    char text[48];
    std::snprintf(text, sizeof text, " on a 130XE ($%04X on an 800XL)", state.memloWithoutRamDisk);
    return text;
}

std::optional<MemloState> recogniseMemlo(const DiskImage& image) {
    if (const MemloProfile* profile = findProfile(image)) return stateOf(*profile, image);
    const Bytes area = bootArea(image);
    if (auto state = noDosState(area)) return state;
    return freeDosState(area);
}

void setMemlo(DiskImage& image, int driveMask, int buffers) {
    const MemloProfile* profile = findProfile(image);
    if (profile == nullptr) {
        throw AtrError(
            "MEMLO can be set only on Atari DOS 1/2.x, OS/A+, DOS XL, SmartDOS, DOS II/D, Turbo "
            "DOS 2.5, TOP-DOS 1.1, XDOS, MyDOS and WolfDOS disks");
    }
    const std::string label(profile->dosLabel);
    const auto boot = image.sector(1);
    if (driveMask != -1) {
        if (profile->driveBytes == 0) {
            throw AtrError(label +
                           ": the number of drives is not configurable, use only buffers (-n=,N)");
        }
        if ((driveMask >> profile->driveCount) != 0) {
            throw AtrError(label + ": drives 1-" + std::to_string(profile->driveCount) + " only");
        }
        const std::uint8_t mask = static_cast<std::uint8_t>(driveMask);
        boot[drivesOffset] =
            keepsDriveBit7(*profile, image)
                ? static_cast<std::uint8_t>((mask & 0x7F) | (boot[drivesOffset] & 0x80))
                : mask;
    }
    if (buffers != -1) {
        if (buffers > profile->maxBuffers) {
            throw AtrError(label + ": at most " + std::to_string(profile->maxBuffers) +
                           " sector buffers");
        }
        boot[buffersOffset] = static_cast<std::uint8_t>(buffers);
    }
}

}  // namespace atr
