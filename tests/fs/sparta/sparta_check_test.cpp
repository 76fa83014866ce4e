// The checker that the SpartaDOS tests rely on must itself see each kind of inconsistency.
#include "support/sparta_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/sparta_builder.h"

namespace atr {
namespace {

using test::SpartaBuilder;

// Breaks a sound disk in one way per case and expects the checker to name that damage. Each case
// starts from a new disk with two files and a directory, so one damage cannot hide another, and
// the disk must check out clean before it is broken.
TEST(SpartaCheck, ReportsEachKindOfProblem) {
    struct Case {
        std::function<void(SpartaBuilder&)> damage;
        std::string problem;
    };
    const Case cases[] = {
        {[](SpartaBuilder& d) { d.setFree(d.dataSectors("A")[0], true); }, "of A is marked free"},
        {[](SpartaBuilder& d) { d.setFree(600, false); }, "sector 600 is used by nothing"},
        {[](SpartaBuilder& d) { d.sector(1)[13] ^= 1; }, "free count"},
        {[](SpartaBuilder& d) { putLe16(&d.sector(d.mapSectors("A")[0])[4], d.rootMap()); },
         "is owned by root directory and A"},
        {[](SpartaBuilder& d) {
             // Offset 3 is the size, low byte first, so 0, 2, 0 is 512 bytes. A has 300 bytes in
             // three sectors, which hold at most 384.
             d.patchEntry("A", 3, {0, 2, 0});
         },
         "A: size 512 does not match"},
        {[](SpartaBuilder& d) {
             // Offset 1 is the first map, so SUB now leads to the root.
             d.patchEntry("SUB", 1, {static_cast<std::uint8_t>(d.rootMap()), 0});
         },
         "directory linked twice"},
        {[](SpartaBuilder& d) { d.sector(d.dataSectors("SUB")[0])[1] = 0; },
         "SUB: header does not name its parent"},
        {[](SpartaBuilder& d) { d.patchEntry("B", 6, {'A'}); }, "A: duplicate name"},
    };
    for (const Case& c : cases) {
        SpartaBuilder disk(128, 720);
        disk.addFile("A", Bytes(300, 1));
        disk.addFile("B", Bytes(10, 2));
        disk.addDirectory("SUB");
        ASSERT_EQ(test::checkSpartaDisk(disk.image()), std::vector<std::string>{});
        c.damage(disk);
        const auto problems = test::checkSpartaDisk(disk.image());
        // One damage can bring several problems, so a match among them is enough.
        const bool found = std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
            return p.find(c.problem) != std::string::npos;
        });
        EXPECT_TRUE(found) << c.problem << " not among " << ::testing::PrintToString(problems);
    }
}

}  // namespace
}  // namespace atr
