// The SpartaDOS consistency check of file sizes: a size must fill the data sectors its maps name,
// the last one in part. Sizes are only reported: the maps do not prove one.
#include <gtest/gtest.h>

#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_layout.h"
#include "support/pattern_bytes.h"
#include "support/sparta_builder.h"

namespace atr::test {
namespace {

TEST(SpartaConsistency, SizesAgainstTheMaps) {
    struct SizeCase {
        std::uint32_t size;
        bool fits;
    };
    // 900 bytes in 128-byte sectors: 8 data sectors hold 897 to 1024 bytes.
    for (const SizeCase c : {SizeCase{900, true}, SizeCase{897, true}, SizeCase{1024, true},
                             SizeCase{896, false}, SizeCase{1025, false}}) {
        SCOPED_TRACE(c.size);
        SpartaBuilder disk(128, 720);
        disk.addFile("A.COM", patternBytes(900, 1));
        disk.patchEntry(
            "A.COM", sparta::entrySize24,
            {static_cast<std::uint8_t>(c.size), static_cast<std::uint8_t>(c.size >> 8), 0});
        SpartaFs fs(disk.image());
        const std::vector<Finding> found = fs.checkConsistency();
        if (c.fits) {
            EXPECT_EQ(found.size(), 0u);
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, "size");
        EXPECT_EQ(found[0].message,
                  "A.COM is " + std::to_string(c.size) + " bytes, its maps hold 8 data sectors");
        EXPECT_EQ(fs.repair(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace atr::test
