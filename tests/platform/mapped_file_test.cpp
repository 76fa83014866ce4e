// Mapping a file answers as reading it does, and a change to the mapped bytes never reaches the
// file.
#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/host_fixtures.h"
#include "support/host_text.h"
#include "support/temp_dir.h"

namespace atr::host {
namespace {

TEST(MappedFile, AnswersAsReadingDoes) {
    test::TempDir dir;
    test::writeBytes(dir / "empty", {});
    test::writeBytes(dir / "ten", Bytes(10, 1));
    // Windows file systems hold no named pipes: the name is then missing, like "missing".
    if (!test::windowsHost) test::makeFifo(dir / "pipe");
    const struct {
        const char* name;
        std::uint64_t limit;
        ReadStatus status;
        std::size_t size;
    } cases[] = {
        {"empty", 100, ReadStatus::Ok, 0},
        {"ten", 11, ReadStatus::Ok, 10},
        {"ten", 10, ReadStatus::TooLarge, 0},
        {"pipe", 100, test::windowsHost ? ReadStatus::CannotOpen : ReadStatus::NotRegular, 0},
        {"missing", 100, ReadStatus::CannotOpen, 0},
        {".", 100, ReadStatus::CannotOpen, 0},
    };
    for (const auto& c : cases) {
        const MappedFileRead mapped = mapRegularFile(dir / c.name, c.limit);
        EXPECT_EQ(mapped.status, c.status) << c.name;
        EXPECT_EQ(mapped.file.bytes().size(), c.size) << c.name;
        EXPECT_EQ(readRegularFile(dir / c.name, c.limit).status, c.status) << c.name;
    }
}

TEST(MappedFile, ChangesStayInThisProcess) {
    test::TempDir dir;
    test::writeBytes(dir / "file", Bytes{1, 2, 3});
    MappedFileRead mapped = mapRegularFile(dir / "file", 100);
    ASSERT_EQ(mapped.status, ReadStatus::Ok);
    mapped.file.bytes()[1] = 9;
    EXPECT_EQ(test::readBytes(dir / "file"), (Bytes{1, 2, 3}));
    MappedFile moved = std::move(mapped.file);
    EXPECT_EQ(moved.bytes()[1], 9);
    EXPECT_TRUE(mapped.file.bytes().empty());
}

TEST(MappedFileDeathTest, AFileShortenedWhileMappedStopsTheRunWithAMessage) {
    // Windows reads the file instead of mapping it: nothing to lose there.
    if (test::windowsHost) GTEST_SKIP() << "the file is read, not mapped";
    test::TempDir dir;
    test::writeBytes(dir / "image", Bytes(65536, 7));
    const MappedFileRead mapped = mapRegularFile(dir / "image", 1u << 20);
    ASSERT_EQ(mapped.status, ReadStatus::Ok);
    std::filesystem::resize_file(dir / "image", 0);
    EXPECT_EXIT(
        {
            volatile std::uint8_t last = mapped.file.bytes().back();
            (void)last;
        },
        testing::ExitedWithCode(1), "image file was shortened by another program while in use");
}

}  // namespace
}  // namespace atr::host
