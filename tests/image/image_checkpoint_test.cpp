/*
 * Checks that an ImageCheckpoint puts an image back when it goes out of scope, unless commit() was
 * called first. Each test changes sectors inside a block and compares the image after its closing
 * brace, where the destructor has done its work, so the blocks must stay. Nested checkpoints and
 * copies of a watched image are covered too.
 */
#include "image/image_checkpoint.h"

#include <gtest/gtest.h>

#include "image/disk_image.h"

namespace atr {
namespace {

// A 256-byte disk, so that the short boot sectors are put back at their own length too.
DiskImage numberedImage() {
    DiskImage image = makeBlankImage(256, 40);
    for (std::size_t i = 0; i < image.data.size(); ++i)
        image.data[i] = static_cast<std::uint8_t>(i * 13);
    return image;
}

// Fills the whole sector through the view from sector(), whatever its length, so the checkpoint
// has to save all of it.
void scribble(DiskImage& image, std::uint32_t n, std::uint8_t value) {
    const auto bytes = image.sector(n);
    std::fill(bytes.begin(), bytes.end(), value);
}

TEST(ImageCheckpoint, PutsBackEveryTouchedSectorUnlessCommitted) {
    DiskImage image = numberedImage();
    const Bytes before = image.data;
    {
        ImageCheckpoint checkpoint(image);
        // Sector 4 comes twice: the second touch must not replace the saved original with 0xEE.
        // Sectors 2 and 3 are 128 bytes long, the others 256, and 40 is the last one.
        for (const std::uint32_t n : {2u, 3u, 4u, 40u, 4u})
            scribble(image, n, 0xEE);
    }
    EXPECT_EQ(image.data, before);
    {
        ImageCheckpoint checkpoint(image);
        scribble(image, 5, 0xEE);
        checkpoint.commit();
    }
    EXPECT_EQ(image.sector(5)[0], 0xEE);
    EXPECT_EQ(image.sector(6)[0], before[image.sectorOffset(6)]);
}

TEST(ImageCheckpoint, InnerFailureKeepsTheOuterChangesAndOuterFailureDropsAll) {
    DiskImage image = numberedImage();
    const Bytes before = image.data;
    {
        ImageCheckpoint outer(image);
        scribble(image, 10, 1);
        {
            // The inner checkpoint returns to the state at its own start, so sector 10 goes back
            // to 1 and not to its first content.
            ImageCheckpoint inner(image);
            scribble(image, 10, 2);
            scribble(image, 11, 2);
        }
        EXPECT_EQ(image.sector(10)[0], 1);
        EXPECT_EQ(image.sector(11)[0], before[image.sectorOffset(11)]);
        {
            ImageCheckpoint inner(image);
            scribble(image, 12, 3);  // first touched inside: the outer one keeps it too
            inner.commit();
        }
        EXPECT_EQ(image.sector(12)[0], 3);
    }
    EXPECT_EQ(image.data, before);
}

TEST(ImageCheckpoint, CopiesOfTheImageAreNotWatched) {
    DiskImage image = numberedImage();
    DiskImage assigned;
    {
        ImageCheckpoint checkpoint(image);
        DiskImage copied = image;
        assigned = image;
        scribble(copied, 7, 0);
        scribble(image, 7, 0);
    }
    // A copy that kept the link would reach the closed checkpoint here.
    scribble(assigned, 7, 0);
    // numberedImage() gives the same bytes on every call, so a new one serves as the original.
    EXPECT_EQ(image.data, numberedImage().data);
}

}  // namespace
}  // namespace atr
