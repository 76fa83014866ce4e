// The safe replacement of files and the image lock, where the end-to-end tests cannot time
// things: a file that appears meanwhile, a replacement given up, a lock on a replaced file.
#include "platform/file_replacement.h"

#include <gtest/gtest.h>

#include "platform/image_lock.h"
#include "support/host_fixtures.h"
#include "support/temp_dir.h"

namespace atr::host {
namespace {

const Bytes newBytes{'n', 'e', 'w'};

TEST(FileReplacement, ANewFileDoesNotReplaceOneThatAppearedMeanwhile) {
    test::TempDir dir;
    FileReplacement file(dir / "new.atr");
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(newBytes));
    ASSERT_TRUE(file.close());
    test::writeBytes(dir / "new.atr", Bytes{'o', 't', 'h', 'e', 'r'});
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(test::readText(dir / "new.atr"), "other");
    EXPECT_EQ(test::snapshotOf(dir.path()).size(), 1u);
}

TEST(FileReplacement, AReplacementGivenUpLeavesNothing) {
    test::TempDir dir;
    test::writeBytes(dir / "a.atr", Bytes{'o', 'l', 'd'});
    {
        FileReplacement file(dir / "a.atr");
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write(newBytes));
    }
    EXPECT_EQ(test::readText(dir / "a.atr"), "old");
    EXPECT_EQ(test::snapshotOf(dir.path()).size(), 1u);
    EXPECT_TRUE(replaceFile(dir / "a.atr", newBytes));
    EXPECT_EQ(test::readText(dir / "a.atr"), "new");
}

TEST(ImageLock, IsHeldOnTheFileThePathNamesNow) {
    test::TempDir dir;
    test::writeBytes(dir / "a.atr", Bytes{1});
    ImageLock first;
    ASSERT_EQ(first.lock(dir / "a.atr"), ImageLock::Result::Locked);
    ImageLock second;
    EXPECT_EQ(second.lock(dir / "a.atr"), ImageLock::Result::Busy);
    // A save of the first run puts a new file in place; a later run locks that one.
    first.allowReplacement();
    EXPECT_TRUE(replaceFile(dir / "a.atr", newBytes));
    EXPECT_EQ(second.lock(dir / "a.atr"), ImageLock::Result::Locked);
    EXPECT_EQ(ImageLock().lock(dir / "missing.atr"), ImageLock::Result::Failed);
}

}  // namespace
}  // namespace atr::host
