// The production ZX02 compressor against the plain transcription of the parse (the oracle), and
// its streams against the reader's decoder.
#include "nodos/zx02_compress.h"

#include <gtest/gtest.h>

#include "nodos/zx02_decode.h"
#include "support/zx02_inputs.h"
#include "support/zx02_oracle.h"

namespace atr::test {
namespace {

// Shape::Program is not among these.
const Shape allShapes[] = {Shape::Run,    Shape::Text,    Shape::Screen,
                           Shape::Random, Shape::Counter, Shape::MixedRuns};

::testing::AssertionResult packsLikeTheOracle(const Bytes& input) {
    // Equal bytes are required, not just equal length: another stream of the same size would also
    // fail.
    const Bytes packed = zx02Compress(input);
    const Bytes expected = zx02CompressDirect(input);
    if (packed != expected) {
        return ::testing::AssertionFailure()
               << "stream differs from the direct parse (" << packed.size() << " vs "
               << expected.size() << " bytes)";
    }
    // The limit is the exact input size, so a stream that unpacks to more is refused. Comparing
    // `consumed` also catches bytes left over behind the end mark.
    const auto decoded = zx02Decode(packed, input.size());
    if (!decoded || decoded->bytes != input || decoded->consumed != packed.size()) {
        return ::testing::AssertionFailure() << "stream does not decode to the input";
    }
    return ::testing::AssertionSuccess();
}

TEST(Zx02Compress, EveryShapeOfEveryLengthUpTo300MatchesTheDirectParse) {
    for (Shape shape : allShapes) {
        // Lengths start at 1, so empty input is not covered. The first mismatch among the 6 * 300
        // = 1800 inputs ends the test.
        for (std::size_t length = 1; length <= 300; ++length) {
            ASSERT_TRUE(packsLikeTheOracle(shapedBytes(shape, length)))
                << shapeName(shape) << " of " << length << " bytes";
        }
    }
}

}  // namespace
}  // namespace atr::test
