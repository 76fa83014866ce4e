/*
 * Serves bytes from a window of a mapped file or from an owned buffer, with mapped_ choosing
 * between them. A move hands over the store and leaves the source unmapped. Copying and growing
 * end in an owned buffer.
 */
#include "image/image_data.h"

#include <utility>

namespace atr {

// An offset past the end is clamped, so offset 120 in a 100-byte file gives size 0 instead of a
// wrapped difference.
ImageData::ImageData(host::MappedFile file, std::size_t offset)
    : file_(std::move(file)),
      offset_(std::min(offset, file_.bytes().size())),
      mappedSize_(file_.bytes().size() - offset_),
      mapped_(true) {}

ImageData& ImageData::operator=(const ImageData& other) {
    if (this != &other) *this = ImageData(other);
    return *this;
}

ImageData::ImageData(ImageData&& other) noexcept
    : file_(std::move(other.file_)),
      offset_(std::exchange(other.offset_, 0)),
      mappedSize_(std::exchange(other.mappedSize_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      owned_(std::move(other.owned_)) {}

ImageData& ImageData::operator=(ImageData&& other) noexcept {
    if (this != &other) {
        file_ = std::move(other.file_);
        offset_ = std::exchange(other.offset_, 0);
        mappedSize_ = std::exchange(other.mappedSize_, 0);
        mapped_ = std::exchange(other.mapped_, false);
        owned_ = std::move(other.owned_);
    }
    return *this;
}

void ImageData::resize(std::size_t size, std::uint8_t value) {
    if (mapped_ && size <= mappedSize_) {
        mappedSize_ = size;
        return;
    }
    // The bytes are copied out before the assignment replaces the mapping they come from.
    if (mapped_) *this = ImageData(Bytes(begin(), end()));
    owned_.resize(size, value);
}

}  // namespace atr
