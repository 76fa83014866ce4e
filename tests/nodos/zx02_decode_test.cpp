// The reader's ZX02 decoder: what it consumes, and the damaged streams it refuses.
#include "nodos/zx02_decode.h"

#include <gtest/gtest.h>

#include "nodos/zx02_compress.h"
#include "nodos/zx02_parse.h"
#include "support/zx02_inputs.h"

namespace atr::test {
namespace {

TEST(Zx02Decode, SixteenEqualBytesAreALiteralAndACopyFromTheLastOffset) {
    const Bytes sixteen(16, 0x55);
    const std::vector<Zx02Block> blocks = zx02OptimalParse(sixteen, zx02MaxOffset);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].index, 0);
    EXPECT_EQ(blocks[0].offset, 0);
    EXPECT_EQ(blocks[1].index, 15);
    EXPECT_EQ(blocks[1].offset, 1);
    // control 00111111 (length 1, indicator, length 15 as 1 1 1 1 1 1 ...), the literal, then
    // 0 (... 15 ends), 1 (new offset), 10101010 10101010 0 (256: the end mark)
    const Bytes stream = zx02Compress(sixteen);
    EXPECT_EQ(stream, (Bytes{0x3F, 0x55, 0x6A, 0xAA, 0x80}));
    const auto decoded = zx02Decode(stream, 16);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bytes, sixteen);
    EXPECT_EQ(decoded->consumed, stream.size());
}

TEST(Zx02Decode, ReadsOneStreamAndStopsAtItsEndMark) {
    const Bytes text = shapedBytes(Shape::Text, 500);
    Bytes stream = zx02Compress(text);
    const std::size_t length = stream.size();
    stream.insert(stream.end(), {0x00, 0x00, 0x00, 0x00});  // what follows in a NoDOS stream
    const auto decoded = zx02Decode(stream, 0x10000);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bytes, text);
    EXPECT_EQ(decoded->consumed, length);
}

TEST(Zx02Decode, DamagedStreamsFail) {
    const Bytes text = shapedBytes(Shape::Text, 500);
    const Bytes stream = zx02Compress(text);
    EXPECT_FALSE(zx02Decode(stream, text.size() - 1)) << "output beyond the limit";
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
        EXPECT_FALSE(zx02Decode(std::span(stream).first(cut), 0x10000)) << "input ends at " << cut;
    }
    // Control bits 1 0 0 (a literal run of 2), 1 (new offset), 0 (high part 1), then the byte
    // ((3 - 1) mod 128) * 2: a copy from offset 3 after only 2 bytes of output.
    EXPECT_FALSE(zx02Decode(Bytes{0x90, 'a', 'b', 0x04}, 0x10000)) << "offset before the start";
    const auto offsetTwo = zx02Decode(Bytes{0x96, 'a', 'b', 0x02, 0xAA, 0xA8}, 0x10000);
    ASSERT_TRUE(offsetTwo) << "the same with offset 2, then the end mark";
    EXPECT_EQ(offsetTwo->bytes, (Bytes{'a', 'b', 'a', 'b'}));
    // A first length of 1 1 1 1 ...: more than eight bits after its leading 1.
    EXPECT_FALSE(zx02Decode(Bytes{0xFF, 0xFF, 0xFF}, 0x10000)) << "gamma too long";
}

TEST(Zx02Decode, SurvivesEveryDamagedByte) {
    const Bytes input = shapedBytes(Shape::Program, 3000);
    const Bytes stream = zx02Compress(input);
    for (std::size_t k = 0; k < stream.size(); ++k) {
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes damaged = stream;
            damaged[k] ^= flip;
            const auto decoded = zx02Decode(damaged, 4000);
            if (decoded) {
                EXPECT_LE(decoded->bytes.size(), 4000u);
                EXPECT_LE(decoded->consumed, damaged.size());
            }
        }
    }
}

}  // namespace
}  // namespace atr::test
