#include "nodos/loader_resource.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/error_of.h"

namespace atr {
namespace {

// Two links of a 2-sector loader: a page number at offsets 3 and 200, and a 14-byte tail.
Bytes link(std::uint8_t page) {
    Bytes bytes(256 + 14, 0);
    bytes[1] = 2;
    bytes[3] = page;
    bytes[200] = page + 1;
    bytes[256] = 9;  // flashOffset
    return bytes;
}

TEST(LoaderResource, RelocationsAreTheBytesThatMoveWithTheOrigin) {
    const Bytes resource = composeLoaderResource(link(0x04), link(0x14), 0x10);
    ASSERT_EQ(resource.size(), 256u + 15 + 4);
    EXPECT_EQ(Bytes(resource.begin() + 256, resource.begin() + 261), (Bytes{2, 3, 0, 200, 0}));
    const LoaderInfo info = readLoaderInfo(resource);
    EXPECT_EQ(info.relocations, (std::vector<std::uint16_t>{3, 200}));
    EXPECT_EQ(info.flashOffset, 9);
    EXPECT_EQ(info.workingBytes(), 256u);

    Bytes wrongDelta = link(0x14);
    wrongDelta[200] = 0x16;
    EXPECT_TRUE(composeLoaderResource(link(0x04), wrongDelta, 0x10).empty());
    Bytes movedTail = link(0x14);
    movedTail[260] = 1;
    EXPECT_TRUE(composeLoaderResource(link(0x04), movedTail, 0x10).empty());
    Bytes notAPage = link(0x04);
    notAPage[100] = 0x20;
    Bytes notAPageMoved = link(0x14);
    notAPageMoved[100] = 0x30;
    EXPECT_TRUE(composeLoaderResource(notAPage, notAPageMoved, 0x10).empty());
}

TEST(LoaderResource, MalformedResourcesAreMissing) {
    const Bytes good = composeLoaderResource(link(0x04), link(0x14), 0x10);
    Bytes oneSector = good;
    oneSector[1] = 1;
    Bytes longer = good;
    longer.push_back(0);
    Bytes relocationOutside = good;
    relocationOutside[258] = 0x01;  // offset $0103
    for (const Bytes& bad : {Bytes{}, Bytes{0, 2}, oneSector, longer, relocationOutside}) {
        EXPECT_EQ(test::errorOf([&] { readLoaderInfo(bad); }), "NoDOS loader resource missing");
    }
}

TEST(LoaderResource, OurLoadersFitTheirBootSectorsWithTheirConventions) {
    const struct {
        int number;
        std::uint32_t bootSectors;
        std::uint32_t workingBytes;
        bool display;
    } loaders[] = {{274, 2, 256, false}, {245, 3, 512, true}, {275, 4, 512, false},
                   {246, 5, 768, true},  {248, 6, 896, true}, {249, 7, 1024, true}};
    for (const auto& expected : loaders) {
        SCOPED_TRACE(expected.number);
        const LoaderInfo info = readLoaderInfo(loaderResource(expected.number));
        EXPECT_EQ(info.bootSectors, expected.bootSectors);
        EXPECT_EQ(info.workingBytes(), expected.workingBytes);
        EXPECT_EQ(info.bytes[0], 0);
        EXPECT_EQ(le16(&info.bytes[2]), 0x0400);
        EXPECT_EQ(std::string(info.bytes.begin() + info.bootBytes - 5,
                              info.bytes.begin() + info.bootBytes),
                  "NoDOS");
        EXPECT_EQ(info.bytes[info.flashOffset], 0xEE);  // INC COLBK
        EXPECT_EQ(le16(&info.bytes[info.flashOffset + 1]), 0xD01A);
        EXPECT_LT(info.mainEntryOffset, 128);
        // The stack ends below the resident part, which starts with the return address of RUN
        // and the device control block that ends in the sector.
        EXPECT_EQ(info.sectorVariable, 0x0100 + info.stackPointer + 13);
        EXPECT_EQ(le16(&info.bytes[info.sectorInitOffset]), expected.bootSectors);
        EXPECT_GT(info.reentryAddress, info.sectorVariable);
        EXPECT_EQ(info.spinnerCallOffset != 0, expected.display);
        EXPECT_EQ(info.spinnerOperand != 0, expected.display);
        EXPECT_EQ(info.progressRoutine != 0, expected.display);
        if (expected.display) {
            EXPECT_EQ(info.bytes[info.spinnerCallOffset], 0x20);  // JSR
        }
        // The disk reader knows the high-speed loaders by their SIO command $3F.
        const Bytes askHighSpeed = {0xA9, 0x3F, 0x8D, 0x02, 0x03};
        const auto boot = info.bytes.begin() + info.bootBytes;
        EXPECT_EQ(
            std::search(info.bytes.begin(), boot, askHighSpeed.begin(), askHighSpeed.end()) != boot,
            expected.number == 248 || expected.number == 249);
    }
}

TEST(LoaderResource, LoadersKeepTheirResidentPartsWithinTheirShare) {
    // The resident part runs from stackPointer + 1 to the top of the stack page; what lies
    // below it is the stack (and, without a loading display, the sector buffer at $0100).
    const struct {
        int number;
        std::uint32_t residentBytes;
    } limits[] = {{274, 93}, {245, 117}, {275, 91}, {246, 114}, {248, 120}, {249, 122}};
    for (const auto& limit : limits) {
        const LoaderInfo info = readLoaderInfo(loaderResource(limit.number));
        EXPECT_LE(0xFFu - info.stackPointer, limit.residentBytes) << limit.number;
    }
}

}  // namespace
}  // namespace atr
