/*
 * Saves sectors before they change and writes them back when a checkpoint ends uncommitted. Open
 * checkpoints form a stack linked through outer_ and headed by the image, so they must end in
 * reverse order of creation. The image has to outlive them.
 */
#include "image/image_checkpoint.h"

#include <algorithm>
#include <utility>

#include "image/disk_image.h"

namespace atr {

ImageCheckpoint::ImageCheckpoint(DiskImage& image) : image_(image), outer_(image.checkpoint_.open) {
    image_.checkpoint_.open = this;
}

ImageCheckpoint::~ImageCheckpoint() {
    image_.checkpoint_.open = outer_;
    if (!committed_) restore();
}

void ImageCheckpoint::record(std::uint32_t n) {
    // Outer checkpoints need the copy too: after an inner commit they may still have to undo the
    // change.
    for (ImageCheckpoint* checkpoint = this; checkpoint; checkpoint = checkpoint->outer_) {
        if (checkpoint->recorded_.empty()) checkpoint->recorded_.resize(image_.sectorCount + 1);
        if (checkpoint->recorded_[n]) continue;
        checkpoint->recorded_[n] = true;
        checkpoint->sectors_.push_back(n);
        const auto bytes = std::as_const(image_).sector(n);
        checkpoint->copies_.insert(checkpoint->copies_.end(), bytes.begin(), bytes.end());
    }
}

void ImageCheckpoint::restore() {
    std::size_t offset = 0;
    // Only the order of sectors_ tells where a copy starts, so sector lengths must be the same as
    // when recorded.
    for (const std::uint32_t n : sectors_) {
        const std::size_t length = image_.sectorLength(n);
        std::copy_n(copies_.begin() + static_cast<std::ptrdiff_t>(offset), length,
                    image_.data.begin() + static_cast<std::ptrdiff_t>(image_.sectorOffset(n)));
        offset += length;
    }
}

}  // namespace atr
