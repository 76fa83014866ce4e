#pragma once
// The DOS XE disk the engine tests and the damage tests start from.
#include <cstdint>

#include "support/dosxe_builder.h"
#include "support/pattern_bytes.h"

namespace atr::test {

// Files in the root (two directory clusters), a subdirectory, and deleted entries.
struct DosXeSampleDisk {
    static std::uint16_t dateBytes(std::uint8_t high, std::uint8_t low) {
        return static_cast<std::uint16_t>(high << 8 | low);
    }

    DosXeBuilder disk;
    Bytes big = patternBytes(126 * 250 + 17, 3);  // two map clusters
    Bytes exact = patternBytes(250, 9);
    Bytes inner = patternBytes(10, 1);

    explicit DosXeSampleDisk(std::uint16_t sectorSize)
        : disk(sectorSize, sectorSize == 256 ? 1440 : 720) {
        constexpr std::uint32_t root = DosXeBuilder::rootCluster;
        disk.addFile(root, "EMPTY", "", {});
        disk.addFile(root, "BIG", "DAT", big, 0x40, dateBytes(177, 52));
        disk.addFile(root, "EXACT", "", exact, 0x42, dateBytes(28, 114));
        const std::uint32_t sub = disk.addDirectory(root, "SUB", 0x43);
        disk.addFile(sub, "INNER", "TXT", inner, 0x40, dateBytes(28, 96));  // day 0: no date
        disk.addFile(root, "GONE", "", Bytes{1}, 0x80);
        const std::uint32_t more = disk.extendDirectory(root);
        disk.addFile(more, "HIDDEN", "", Bytes{1}, 0xC0);
        disk.addFile(more, "LAST", "", Bytes{7});
    }
};

}  // namespace atr::test
