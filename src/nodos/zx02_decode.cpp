/*
 * Unpacks one ZX02 stream and tells how many input bytes it used. zx02Decode follows the sequence
 * of blocks, while StreamReader keeps the read position, the current control byte and the output
 * that copies read back from. Control bits and data bytes share one position, so the calls must
 * come in the order of the stream. A failed check throws Damaged, which becomes an empty optional.
 */
#include "nodos/zx02_decode.h"

namespace atr {

namespace {

constexpr int endMark = 256;
constexpr int oneByteCopy = 256;
constexpr int maxBitsAfterLeadingOne = 8;

struct Damaged {};

class StreamReader {
public:
    StreamReader(std::span<const std::uint8_t> input, std::size_t outputLimit)
        : in_(input), limit_(outputLimit) {}

    std::uint8_t byte() {
        if (position_ >= in_.size()) throw Damaged{};
        return in_[position_++];
    }

    bool bit() {
        // The next control byte is fetched only when a bit is needed; fetching it earlier would
        // take a data byte instead.
        if (mask_ == 0) {
            control_ = byte();
            mask_ = 0x80;
        }
        const bool value = (control_ & mask_) != 0;
        mask_ >>= 1;
        return value;
    }

    // Interlaced Elias-gamma; `more` is the first "another bit follows" flag.
    int eliasGamma(bool more) {
        int value = 1;
        for (int bits = 0; more; more = bit()) {
            if (++bits > maxBitsAfterLeadingOne) throw Damaged{};
            value = value * 2 + (bit() ? 1 : 0);
        }
        return value;
    }
    int eliasGamma() { return eliasGamma(bit()); }

    void literal(int length) {
        room(length);
        for (int i = 0; i < length; ++i)
            out_.push_back(byte());
    }

    void copy(std::size_t offset, int length) {
        if (offset > out_.size()) throw Damaged{};
        room(length);
        // One byte at a time, because source and target may overlap: offset 1 with length 5
        // repeats the last byte five times.
        for (int i = 0; i < length; ++i)
            out_.push_back(out_[out_.size() - offset]);
    }

    Zx02Unpacked result() { return {std::move(out_), position_}; }

private:
    void room(int length) {
        if (out_.size() + length > limit_) throw Damaged{};
    }

    std::span<const std::uint8_t> in_;
    std::size_t limit_;
    std::size_t position_ = 0;
    std::uint8_t control_ = 0;
    unsigned mask_ = 0;
    Bytes out_;
};

}  // namespace

std::optional<Zx02Unpacked> zx02Decode(std::span<const std::uint8_t> input,
                                       std::size_t outputLimit) {
    StreamReader in(input, outputLimit);
    std::size_t lastOffset = 1;
    try {
        bool literalNext = true;  // the first block is a literal run without its indicator
        // Every block reads at least one bit, so the input's end bounds the loop.
        for (;;) {
            // After a literal run a 0 bit means a copy from the last offset; after a copy it means
            // a literal run, so the continue below leaves literalNext true.
            if (literalNext) {
                in.literal(in.eliasGamma());
                if (!in.bit()) {
                    in.copy(lastOffset, in.eliasGamma());
                    if (!in.bit()) continue;
                }
            }
            const int high = in.eliasGamma();
            if (high == endMark) return in.result();
            const std::uint8_t low = in.byte();
            // High 3 and low 0x0B give 2 * 128 + 5 + 1 = 262; the lowest bit, here 1, is already
            // the first flag of the length.
            lastOffset = static_cast<std::size_t>(high - 1) * 128 + (low >> 1) + 1;
            const int length = in.eliasGamma((low & 1) != 0);
            in.copy(lastOffset, length == oneByteCopy ? 1 : length + 1);
            literalNext = !in.bit();
        }
    } catch (const Damaged&) {
        return std::nullopt;
    }
}

}  // namespace atr
