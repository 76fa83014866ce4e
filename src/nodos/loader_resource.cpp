/*
 * Picks one of six 6502 loaders by the options and turns its two linked copies, $10 pages apart,
 * into one relocatable resource. composeLoaderResource compares the copies byte by byte and stores
 * the offsets of the differing bytes between the boot sectors and the parameter tail.
 * readLoaderInfo takes that layout apart again and checks its sizes and offsets before it hands
 * them out. Links that do not fit give an empty resource, which readLoaderInfo turns into an
 * AtrError.
 */
#include "nodos/loader_resource.h"

#include "fs/atr_error.h"
#include "resources/loader245.h"
#include "resources/loader246.h"
#include "resources/loader248.h"
#include "resources/loader249.h"
#include "resources/loader274.h"
#include "resources/loader275.h"

namespace atr {

namespace {

// The loaders are linked at $0400 and $1400 (resources/resources.cmake).
constexpr std::uint32_t linkPageDelta = 0x10;
// Pages of the boot image and its buffer, and the page just behind a work area that fills page
// $07 (a loader compares MEMLO with the address behind its area).
constexpr std::uint8_t firstOwnPage = 0x04;
constexpr std::uint8_t lastOwnPage = 0x08;
// Parameter block behind the relocation list: flashOffset 1, mainEntryOffset 1,
// sectorVariable 2, stackPointer 1, reentryAddress 2, spinnerCallOffset 1, spinnerOperand 2,
// sectorInitOffset 2, progressRoutine 2.
constexpr std::size_t parameterTailBytes = 14;

struct LoaderLinks {
    int number;
    std::span<const std::uint8_t> atPage4;
    std::span<const std::uint8_t> moved;
};

const LoaderLinks loaderLinks[] = {
    {274, resources::loader2740, resources::loader2741},
    {245, resources::loader2450, resources::loader2451},
    {275, resources::loader2750, resources::loader2751},
    {246, resources::loader2460, resources::loader2461},
    {248, resources::loader2480, resources::loader2481},
    {249, resources::loader2490, resources::loader2491},
};

}  // namespace

int loaderResourceNumber(const NoDosOptions& options) {
    // High speed is tested first, so showLoading has no influence on the number there.
    if (options.highSpeed) return options.pack ? 249 : 248;
    if (options.pack) return options.showLoading ? 246 : 275;
    return options.showLoading ? 245 : 274;
}

Bytes composeLoaderResource(std::span<const std::uint8_t> atPage4,
                            std::span<const std::uint8_t> moved, std::uint32_t pageDelta) {
    if (atPage4.size() != moved.size() || atPage4.size() < 2) return {};
    // Byte 1 of the boot image is its sector count: a value of 3 means 384 boot bytes, and each
    // link must then be exactly 398 bytes long.
    const std::size_t bootBytes = std::size_t{atPage4[1]} * 128;
    if (atPage4.size() != bootBytes + parameterTailBytes) return {};
    std::vector<std::uint16_t> relocations;
    for (std::size_t i = 0; i < atPage4.size(); ++i) {
        if (atPage4[i] == moved[i]) continue;
        const bool ownPage = atPage4[i] >= firstOwnPage && atPage4[i] <= lastOwnPage;
        // With a delta of $10, $05 against $15 is a page number to relocate, while $09 against $19
        // is refused because $09 is no page of the loader. A difference in the parameter tail is
        // refused too, since relocations reach only the boot sectors.
        if (i >= bootBytes || !ownPage || moved[i] != atPage4[i] + pageDelta) return {};
        relocations.push_back(static_cast<std::uint16_t>(i));
    }
    // The count is stored in a single byte.
    if (relocations.size() > 255) return {};
    Bytes resource(atPage4.begin(), atPage4.begin() + bootBytes);
    resource.push_back(static_cast<std::uint8_t>(relocations.size()));
    for (std::uint16_t offset : relocations) {
        resource.push_back(static_cast<std::uint8_t>(offset & 0xFF));
        resource.push_back(static_cast<std::uint8_t>(offset >> 8));
    }
    resource.insert(resource.end(), atPage4.begin() + bootBytes, atPage4.end());
    return resource;
}

Bytes loaderResource(int number) {
    for (const LoaderLinks& links : loaderLinks) {
        if (links.number == number) {
            return composeLoaderResource(links.atPage4, links.moved, linkPageDelta);
        }
    }
    return {};
}

LoaderInfo readLoaderInfo(const Bytes& resource) {
    const AtrError missing("NoDOS loader resource missing");
    if (resource.size() <= 2) throw missing;
    LoaderInfo info;
    info.bootSectors = resource[1];
    info.bootBytes = info.bootSectors * 128;
    // Two to seven boot sectors are accepted. The size test must come before the relocation count
    // is read at bootBytes.
    if (info.bootBytes < 256 || info.bootBytes > 896 || resource.size() < info.bootBytes + 1) {
        throw missing;
    }
    const std::size_t count = resource[info.bootBytes];
    // 15 is the count byte plus the 14 bytes of the parameter tail; each relocation adds two
    // bytes. With the exact size known, the reads through p below stay inside the resource.
    if (resource.size() != info.bootBytes + 15 + 2 * count) throw missing;
    info.bytes = resource;
    const std::uint8_t* p = &resource[info.bootBytes + 1];
    for (std::size_t i = 0; i < count; ++i, p += 2) {
        const std::uint16_t offset = le16(p);
        // An offset outside the boot sectors would patch beyond them.
        if (offset >= info.bootBytes) throw missing;
        info.relocations.push_back(offset);
    }
    // The loop has moved p past the last relocation, so it now points at the parameter tail.
    info.flashOffset = p[0];               // +0
    info.mainEntryOffset = p[1];           // +1
    info.sectorVariable = le16(p + 2);     // +2
    info.stackPointer = p[4];              // +4
    info.reentryAddress = le16(p + 5);     // +5
    info.spinnerCallOffset = p[7];         // +7
    info.spinnerOperand = le16(p + 8);     // +8
    info.sectorInitOffset = le16(p + 10);  // +10
    info.progressRoutine = le16(p + 12);   // +12
    // Each patched place must lie wholly inside the boot sectors. bootBytes is at least 256 here,
    // so the unsigned subtraction cannot wrap.
    const bool patchesInside = info.flashOffset + 3u <= info.bootBytes &&
                               info.spinnerCallOffset + 3u <= info.bootBytes &&
                               info.sectorInitOffset + 2u <= info.bootBytes - 6;
    if (!patchesInside) throw missing;
    return info;
}

}  // namespace atr
