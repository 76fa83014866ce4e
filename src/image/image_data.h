#pragma once
// The sector bytes of an image: an image file mapped privately, or bytes of its own. A mapped
// file's pages are read when first touched and copied when first changed, so a command pays for
// the sectors it uses; copies of the whole, and growing it, give bytes of its own.
#include <algorithm>
#include <cstdint>

#include "image/bytes.h"
#include "platform/mapped_file.h"

namespace atr {

class ImageData {
public:
    using value_type = std::uint8_t;
    using iterator = std::uint8_t*;
    using const_iterator = const std::uint8_t*;

    ImageData() = default;
    ImageData(Bytes bytes) : owned_(std::move(bytes)) {}
    // The file's bytes from `offset` on.
    ImageData(host::MappedFile file, std::size_t offset);
    ImageData(const ImageData& other) : owned_(other.begin(), other.end()) {}
    ImageData& operator=(const ImageData& other);
    ImageData(ImageData&& other) noexcept;
    ImageData& operator=(ImageData&& other) noexcept;

    std::size_t size() const { return mapped_ ? mappedSize_ : owned_.size(); }
    bool empty() const { return size() == 0; }
    std::uint8_t* data() { return mapped_ ? file_.bytes().data() + offset_ : owned_.data(); }
    const std::uint8_t* data() const {
        return mapped_ ? file_.bytes().data() + offset_ : owned_.data();
    }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    std::uint8_t& operator[](std::size_t i) { return data()[i]; }
    std::uint8_t operator[](std::size_t i) const { return data()[i]; }

    // Cutting keeps a mapping; growing copies it into bytes of its own, `value` after them.
    void resize(std::size_t size, std::uint8_t value = 0);
    template <typename Iterator>
    void assign(Iterator first, Iterator last) {
        *this = ImageData(Bytes(first, last));
    }

    operator Bytes() const { return Bytes(begin(), end()); }
    friend bool operator==(const ImageData& a, const ImageData& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const ImageData& a, const Bytes& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    host::MappedFile file_;
    std::size_t offset_ = 0;
    std::size_t mappedSize_ = 0;
    bool mapped_ = false;
    Bytes owned_;
};

}  // namespace atr
