// -check through the binary on images without a DOS: a NoDOS disk that vorka built and a byte
// changed since, and a tape with a record that fails its checksum.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/cas_builder.h"
#include "support/pattern_bytes.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

constexpr std::size_t atrHeader = 16;

TEST(ImageCheckRun, NoDosDiskFaultsAreProblemsInTextAndJson) {
    TempDir dir;
    writeBytes(dir / "game.xex", XexBuilder().segment(0x2000, patternBytes(500, 1)).bytes());
    ASSERT_EQ(runVorka({"game.atr", "-x=quiet", "game.xex"}, dir.path()).exitCode, 0);
    EXPECT_EQ(runVorka({"game.atr", "-check"}, dir.path()).out, "no problems found\n");

    Bytes image = readBytes(dir / "game.atr");
    image[atrHeader + 40] ^= 0x01;      // a byte of the loader
    image[atrHeader + 2 * 128] = 0x00;  // the first stream's FF FF
    writeBytes(dir / "game.atr", image);
    const RunResult text = runVorka({"game.atr", "-check"}, dir.path());
    EXPECT_EQ(text.out,
              "the loader's boot sectors 1-2 fail their check: their bytes XOR to $5B, not $5A\n"
              "the first stream (from sector 3) does not begin with FF FF\n"
              "2 problems found\n");
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.exitCode, 1);

    const RunResult json = runVorka({"game.atr", "-json", "-check"}, dir.path());
    EXPECT_EQ(json.exitCode, 1);
    const nlohmann::json findings = nlohmann::json::parse(json.out)["findings"];
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0]["kind"], "check-byte");
    EXPECT_EQ(findings[0]["place"], "sectors 1-2");
    EXPECT_EQ(findings[1]["kind"], "stream");
    EXPECT_EQ(findings[1]["place"], "sector 3");
}

TEST(ImageCheckRun, TapeRecordsThatFailTheirChecksumAreProblems) {
    TempDir dir;
    writeBytes(dir / "t.cas",
               CasBuilder().record(0xFC, patternBytes(128, 1)).record(0xFE, {}, false).build());
    const RunResult result = runVorka({"t.cas", "-check"}, dir.path());
    EXPECT_EQ(result.out,
              "tape record 2 (in TAPE1.BIN) fails its checksum\n"
              "1 problem found\n");
    EXPECT_EQ(result.exitCode, 1);
}

}  // namespace
}  // namespace atr::test
