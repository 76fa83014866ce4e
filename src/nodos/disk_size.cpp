/*
 * Picks the sector count of a disk from the user's option and the last sector in use. The option
 * first becomes a capacity, and a program beyond it is refused. Only then is a size chosen, so it
 * is never smaller than what is used. An unusual size adds a warning but does not stop the work.
 */
#include "nodos/disk_size.h"

#include "fs/atr_error.h"

namespace atr {

namespace {

constexpr std::uint32_t singleDensity = 720;
constexpr std::uint32_t enhancedDensity = 1040;
constexpr std::uint32_t largestDisk = 65535;
constexpr int minimumSectors = 3;

// Automatic sizing (0) stops at 1040, so a larger image has to be asked for; a negative option
// lifts the limit to 65535.
std::uint32_t capacityOf(int sectorsOption) {
    if (sectorsOption > 0) return static_cast<std::uint32_t>(sectorsOption);
    return sectorsOption < 0 ? largestDisk : enhancedDensity;
}

std::string hintFor(std::uint32_t capacity) {
    switch (capacity) {
        case singleDensity:
            return " (single density, -x=ed gives 1040)";
        case enhancedDensity:
            return " (enhanced density, -x=big makes a larger image)";
        case largestDisk:
            return " (the most an Atari disk can have)";
        default:
            return "";
    }
}

}  // namespace

bool isValidSectorsOption(int sectors) {
    return sectors == 0 || sectors == -1 ||
           (sectors >= minimumSectors && sectors <= static_cast<int>(largestDisk));
}

std::uint32_t diskSectors(int sectorsOption, std::uint32_t lastUsedSector,
                          const DiskSizeMessage& message, std::vector<std::string>& warnings) {
    const std::uint32_t capacity = capacityOf(sectorsOption);
    if (lastUsedSector > capacity) {
        const std::string need = std::to_string(lastUsedSector) + " sectors, the disk has " +
                                 std::to_string(capacity) + hintFor(capacity);
        if (message.menu) throw AtrError("the programs are too big: they need " + need);
        throw AtrError("XEX is too big: " + std::to_string(message.xexBytes) + " bytes need " +
                       need);
    }
    std::uint32_t size = 0;
    // An explicit size is kept even when less would do: option 1040 with 100 used sectors gives
    // 1040.
    if (sectorsOption > 0) {
        size = static_cast<std::uint32_t>(sectorsOption);
    } else if (lastUsedSector <= singleDensity) {
        size = singleDensity;
    } else if (lastUsedSector <= enhancedDensity) {
        size = enhancedDensity;
    } else {
        // Reached only with a negative option, since the automatic capacity has already refused
        // anything above 1040. With -1, 700 used sectors give 720, 800 give 1040 and 2000 give
        // exactly 2000.
        size = lastUsedSector;
    }
    if (size != singleDensity && size != enhancedDensity) {
        warnings.push_back("the disk has " + std::to_string(size) +
                           " sectors, no floppy drive has that: it works with SIO2PC, SDrive, "
                           "FujiNet and in emulators");
    }
    return size;
}

}  // namespace atr
