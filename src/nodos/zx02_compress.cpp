#include "nodos/zx02_compress.h"

#include <bit>

#include "nodos/zx02_parse.h"

namespace atr {

namespace {

// The offset number that ends a stream, and the number written for a one-byte new-offset copy
// (its length - 1 would be 0, which the gamma code cannot hold; an 8-bit decoder reads 256 as 0).
constexpr int endMark = 256;
constexpr int oneByteCopy = 256;

// Control bits go into control bytes, highest bit first, each byte appended when its first bit is
// written. After a new offset's byte, the next bit goes into that byte's lowest bit instead
// ("backtrack"); at the start the same flag swallows the first literal run's indicator (a 0).
class BitWriter {
public:
    void bit(bool value) {
        if (backtrack_) {
            if (value) out_.back() |= 1;
            backtrack_ = false;
            return;
        }
        if (mask_ == 0) {
            mask_ = 0x80;
            control_ = out_.size();
            out_.push_back(0);
        }
        if (value) out_[control_] |= mask_;
        mask_ >>= 1;
    }

    void byte(std::uint8_t value) { out_.push_back(value); }
    void backtrackNextBit() { backtrack_ = true; }

    // Interlaced Elias-gamma: each bit below the leading 1 as "1, bit", then a closing 0.
    void eliasGamma(int value) {
        const auto bits = static_cast<unsigned>(value);
        for (int shift = std::bit_width(bits) - 2; shift >= 0; --shift) {
            bit(true);
            bit(((bits >> shift) & 1) != 0);
        }
        bit(false);
    }

    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
    std::size_t control_ = 0;
    unsigned mask_ = 0;
    bool backtrack_ = true;
};

}  // namespace

Bytes zx02Compress(std::span<const std::uint8_t> data, int offsetLimit) {
    if (data.empty()) return {};
    BitWriter out;
    int lastOffset = 1;
    int previousIndex = -1;
    bool afterLiteral = false;
    for (const Zx02Block& block : zx02OptimalParse(data, offsetLimit)) {
        const int length = block.index - previousIndex;
        if (block.offset == 0) {
            out.bit(false);
            out.eliasGamma(length);
            for (int i = previousIndex + 1; i <= block.index; ++i)
                out.byte(data[i]);
        } else if (block.offset == lastOffset && afterLiteral) {
            out.bit(false);
            out.eliasGamma(length);
        } else {
            out.bit(true);
            out.eliasGamma((block.offset - 1) / 128 + 1);
            out.byte(static_cast<std::uint8_t>(((block.offset - 1) * 2) & 0xFF));
            out.backtrackNextBit();
            out.eliasGamma(length == 1 ? oneByteCopy : length - 1);
            lastOffset = block.offset;
        }
        afterLiteral = block.offset == 0;
        previousIndex = block.index;
    }
    out.bit(true);
    out.eliasGamma(endMark);
    return out.take();
}

}  // namespace atr
