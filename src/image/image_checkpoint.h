#pragma once
// A point to return the image to when a change fails half-way. Each sector is copied the first
// time it is handed out for writing (DiskImage::sector), so a change pays for the sectors it
// touches, not for the size of the image.
//
//   ImageCheckpoint checkpoint(image);
//   change(image);          // may throw
//   checkpoint.commit();    // without this, leaving the scope puts every touched sector back
#include <cstdint>
#include <vector>

#include "image/bytes.h"

namespace atr {

class DiskImage;

class ImageCheckpoint {
public:
    explicit ImageCheckpoint(DiskImage& image);
    ImageCheckpoint(const ImageCheckpoint&) = delete;
    ImageCheckpoint& operator=(const ImageCheckpoint&) = delete;
    ~ImageCheckpoint();

    // Keeps the changes made since the checkpoint was taken.
    void commit() { committed_ = true; }

private:
    friend class DiskImage;
    // Keeps a copy of sector n unless one is kept already; open checkpoints around this one
    // keep theirs too.
    void record(std::uint32_t n);
    void restore();

    DiskImage& image_;
    ImageCheckpoint* outer_;
    std::vector<bool> recorded_;  // by sector number, sized on first use
    std::vector<std::uint32_t> sectors_;
    Bytes copies_;  // the recorded sectors' bytes, one after the other
    bool committed_ = false;
};

}  // namespace atr
