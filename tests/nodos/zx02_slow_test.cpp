// The slow half of the ZX02 comparison with the oracle (the direct transcription of the parse,
// quadratic in the segment's length): every segment of every real program, one test per file so
// that they run side by side, and one segment longer than the largest offset. Without
// optimisation (the sanitizer build) the oracle is some twenty times slower: there only segments
// up to 2 KB are compared and the long segment is left out. The benchmark compares a 40 KB
// segment and the whole benchmark corpus as well.
#include <gtest/gtest.h>

#include "nodos/zx02_compress.h"
#include "support/run_vorka.h"
#include "support/zx02_inputs.h"
#include "support/zx02_oracle.h"

namespace atr::test {
namespace {

#ifdef NDEBUG
constexpr std::size_t largestCompared = 0x10000;
constexpr bool optimisedBuild = true;
#else
constexpr std::size_t largestCompared = 2048;
constexpr bool optimisedBuild = false;
#endif

class Zx02SlowCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Zx02SlowCorpus, EverySegmentPacksLikeTheDirectParse) {
    for (const NamedSegment& segment : xexSegments(corpusDirectory() / "xex" / GetParam())) {
        if (segment.bytes.size() > largestCompared) continue;
        EXPECT_EQ(zx02Compress(segment.bytes), zx02CompressDirect(segment.bytes)) << segment.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Zx02SlowCorpus,
                         ::testing::ValuesIn(fileNames(corpusDirectory() / "xex")),
                         [](const auto& info) { return asTestName(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Zx02SlowCorpus);

TEST(Zx02Slow, ASegmentLongerThanTheLargestOffsetPacksLikeTheDirectParse) {
    if (!optimisedBuild) GTEST_SKIP() << "too slow without optimisation";
    const Bytes segment = shapedBytes(Shape::Program, zx02MaxOffset + 400, 7);
    EXPECT_EQ(zx02Compress(segment), zx02CompressDirect(segment));
}

}  // namespace
}  // namespace atr::test
