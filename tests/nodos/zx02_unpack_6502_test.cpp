// The packing loaders' own 6502 ZX02 decoder, run in the Atari model, against the reader's C++
// decoder: a disk made of nothing but packed segments, each followed by an INIT call at which the
// test compares what the loader unpacked.
#include <gtest/gtest.h>

#include <algorithm>

#include "image/disk_image.h"
#include "nodos/boot_sectors.h"
#include "nodos/loader_resource.h"
#include "nodos/zx02_compress.h"
#include "nodos/zx02_decode.h"
#include "nodos/zx02_parse.h"
#include "support/atari_model.h"
#include "support/zx02_inputs.h"

namespace atr::test {
namespace {

constexpr std::uint32_t loaderPage = 0x07;    // $0700-$0AFF: the largest packing loader and buffer
constexpr std::uint16_t checkpoint = 0x0600;  // RTS, called as INIT after every stream
constexpr std::uint16_t finish = 0x0601;      // the RUN address
constexpr std::uint16_t destination = 0x0B00;

struct UnpackCase {
    std::string name;
    Bytes stream;
};

std::uint8_t low(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
std::uint8_t high(std::uint32_t value) {
    return static_cast<std::uint8_t>(value >> 8);
}

DiskImage diskOfStreams(const LoaderInfo& loader, const std::vector<UnpackCase>& cases) {
    BootPatches patches;
    patches.page = loaderPage;
    const Bytes boot = makeBootSectors(loader, patches);
    Bytes stream = {0xFF,
                    0xFF,
                    0xE0,
                    0x02,
                    0xE1,
                    0x02,
                    low(finish),
                    high(finish),
                    low(checkpoint),
                    high(checkpoint),
                    low(finish + 2),
                    high(finish + 2),
                    0x60,
                    0x4C,
                    low(finish),
                    high(finish)};  // RTS; JMP finish
    for (const UnpackCase& unpack : cases) {
        stream.insert(stream.end(), {0x00, 0x00, low(destination), high(destination)});
        stream.insert(stream.end(), unpack.stream.begin(), unpack.stream.end());
        stream.insert(stream.end(), {0xE2, 0x02, 0xE3, 0x02, low(checkpoint), high(checkpoint)});
    }
    stream.insert(stream.end(), {0x00, 0x00, 0x00, 0x00});
    const std::uint32_t bootSectors = loader.bootSectors;
    DiskImage image = makeBlankImage(128, bootSectors + (stream.size() + 127) / 128);
    for (std::size_t i = 0; i < boot.size(); ++i)
        image.sector(1 + i / 128)[i % 128] = boot[i];
    for (std::size_t i = 0; i < stream.size(); ++i)
        image.sector(bootSectors + 1 + i / 128)[i % 128] = stream[i];
    return image;
}

// Boots the disk and checks, at every INIT call, the bytes that stream unpacked to.
void expectTheSameBytesAsTheReader(int loaderNumber, const std::vector<UnpackCase>& cases) {
    SCOPED_TRACE(loaderNumber);
    const LoaderInfo loader = readLoaderInfo(loaderResource(loaderNumber));
    const DiskImage image = diskOfStreams(loader, cases);
    ModelOptions machine;
    machine.ramtop = 0xC0;  // BASIC off: the long streams reach into $A000-$BFFF
    machine.highSpeedDrive = true;
    AtariModel model(image, machine);
    std::size_t calls = 0;
    model.beforeInstruction = [&](std::uint16_t pc) {
        if (pc != checkpoint || calls >= cases.size()) return;
        const UnpackCase& unpack = cases[calls++];
        const auto expected = zx02Decode(unpack.stream, 0x10000 - destination);
        ASSERT_TRUE(expected) << unpack.name;
        const auto first = model.memory().begin() + destination;
        EXPECT_TRUE(std::equal(expected->bytes.begin(), expected->bytes.end(), first))
            << unpack.name;
    };
    const BootOutcome outcome = model.bootUntil(finish);
    EXPECT_TRUE(outcome.reached) << outcome.failure;
    EXPECT_EQ(calls, cases.size());
    for (const SioRequest& request : model.sioRequests()) {
        // Unpacking leaves the boot image as it was: the check after each INIT finds it intact.
        EXPECT_NE(request.buffer, loaderPage * 256) << "boot sectors read again";
    }
}

TEST(Zx02Unpack6502, DecodesEveryShapedStreamLikeTheReader) {
    std::vector<UnpackCase> cases;
    for (Shape shape : {Shape::Run, Shape::Text, Shape::Screen, Shape::Random, Shape::Counter,
                        Shape::MixedRuns}) {
        for (std::size_t length = 1; length <= 300; ++length) {
            cases.push_back({std::string(shapeName(shape)) + " " + std::to_string(length),
                             zx02Compress(shapedBytes(shape, length))});
        }
    }
    for (int loader : {275, 246, 249})
        expectTheSameBytesAsTheReader(loader, cases);
}

// Random bytes, then their first 300 again: a copy from the largest offset.
Bytes repeatAtTheLargestOffset() {
    Bytes bytes = shapedBytes(Shape::Random, zx02MaxOffset);
    bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + 300);
    return bytes;
}

TEST(Zx02Unpack6502, DecodesLongSegmentsAndTheLargestOffset) {
    const Bytes farCopy = repeatAtTheLargestOffset();
    bool largestOffset = false;
    for (const Zx02Block& block : zx02OptimalParse(farCopy, zx02MaxOffset))
        largestOffset = largestOffset || block.offset == zx02MaxOffset;
    EXPECT_TRUE(largestOffset);
    const std::vector<UnpackCase> cases = {
        {"program 40000", zx02Compress(shapedBytes(Shape::Program, 40000))},
        {"copy from 32640", zx02Compress(farCopy)},
    };
    expectTheSameBytesAsTheReader(275, cases);  // 246 reads its bytes the same way
}

}  // namespace
}  // namespace atr::test
