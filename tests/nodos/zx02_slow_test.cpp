// The slow half of the ZX02 comparison with the oracle (the direct transcription of the parse,
// quadratic in the segment's length): every segment of every real program, one test per file so
// that they run side by side, and one segment longer than the largest offset. Without
// optimisation (the sanitizer build) the oracle is some twenty times slower: there only segments
// up to 2 KB are compared and the long segment is left out. The benchmark compares a 40 KB
// segment and the whole benchmark corpus as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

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

std::filesystem::path corpusPrograms() {
    return corpusDirectory() / "xex";
}

std::vector<std::string> corpusFileNames() {
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(corpusPrograms())) return names;
    for (const auto& entry : std::filesystem::directory_iterator(corpusPrograms()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Zx02SlowCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Zx02SlowCorpus, EverySegmentPacksLikeTheDirectParse) {
    for (const NamedSegment& segment : xexSegments(corpusPrograms() / GetParam())) {
        if (segment.bytes.size() > largestCompared) continue;
        EXPECT_EQ(zx02Compress(segment.bytes), zx02CompressDirect(segment.bytes)) << segment.name;
    }
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, Zx02SlowCorpus, ::testing::ValuesIn(corpusFileNames()), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Zx02SlowCorpus);

TEST(Zx02Slow, ASegmentLongerThanTheLargestOffsetPacksLikeTheDirectParse) {
    if (!optimisedBuild) GTEST_SKIP() << "too slow without optimisation";
    const Bytes segment = shapedBytes(Shape::Program, zx02MaxOffset + 400, 7);
    EXPECT_EQ(zx02Compress(segment), zx02CompressDirect(segment));
}

}  // namespace
}  // namespace atr::test
