/*
 * Compresses a byte span into a ZX02 stream by first finding a cheapest sequence of literal runs
 * and matches and then writing it. The parse goes through the input position by position and
 * extends, for the offsets in reach, the best chain ending in a literal run or in a match; chains
 * share their beginnings through reference-counted blocks. Walking back from the best block at the
 * last position gives the sequence, which the bit writer turns into flags, gamma-coded numbers and
 * raw bytes. The cost functions and the writer describe the same encoding, so they have to change
 * together.
 */
#include "support/zx02_oracle.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace atr::test {

namespace {

// A length the format cannot hold costs "infinitely" many bits: the candidate still exists (it
// replaces what it should) but never wins against a real one.
constexpr std::int64_t impossible = std::numeric_limits<std::int64_t>::max() / 4;
// A new-offset match of 257 would be written as 256, the number that already stands for length 1.
constexpr int maxLength = 256;

// Neither argument exceeds `impossible`, a quarter of the type's maximum, so the sum cannot
// overflow before it is capped.
std::int64_t add(std::int64_t a, std::int64_t b) {
    return std::min(a + b, impossible);
}

// One closing bit and two for each binary digit after the first: 5 is 101, so 1 + 2 * 2 = 5 bits.
std::int64_t elias(int value) {
    std::int64_t bits = 1;
    while (value >>= 1)
        bits += 2;
    return bits;
}

std::int64_t literalCost(int length) {
    return length > maxLength ? impossible : elias(length) + 8 * length + 1;
}

std::int64_t lastOffsetCost(int length) {
    return length > maxLength ? impossible : elias(length) + 1;
}

// The stream holds the length less one. Length 1 would give 0, which the gamma code cannot
// express, so it is written as 256 and costs 17 bits.
std::int64_t newOffsetLengthCost(int length) {
    if (length == 1) return elias(256);
    if (length == 2) return 1;
    return length > maxLength ? impossible : elias(length - 1);
}

// The flag bit is not missing: it is balanced by the first length bit, which travels inside the
// offset byte. Offset 300 with length 4 costs 8 + 3 + 3 = 14 bits.
std::int64_t newOffsetCost(int offset, int length) {
    return add(8 + elias((offset - 1) / 128 + 1), newOffsetLengthCost(length));
}

// `index` is the last input position covered, `offset` 0 marks a literal run, and `chain` is the
// block before, -1 for none.
struct Block {
    std::int64_t bits = 0;
    int index = 0;
    int offset = 0;
    int chain = -1;
    int references = 0;
};

class Blocks {
public:
    // The new block starts without references, so the caller has to hand it to assign; its chain
    // is counted here.
    int allocate(std::int64_t bits, int index, int offset, int chain) {
        int id;
        if (!free_.empty()) {
            id = free_.back();
            free_.pop_back();
        } else {
            id = static_cast<int>(all_.size());
            all_.emplace_back();
        }
        all_[id] = Block{bits, index, offset, chain, 0};
        if (chain >= 0) ++all_[chain].references;
        return id;
    }

    // Counting the new block before releasing the old one keeps it alive when the slot already
    // holds it.
    void assign(int& slot, int block) {
        if (block >= 0) ++all_[block].references;
        release(slot);
        slot = block;
    }

    void release(int block) {
        // A freed block gives up its hold on its predecessor, so the release runs down the chain
        // until a block is still in use.
        while (block >= 0 && --all_[block].references == 0) {
            free_.push_back(block);
            block = all_[block].chain;
        }
    }

    const Block& operator[](int id) const { return all_[id]; }

private:
    std::vector<Block> all_;
    std::vector<int> free_;
};

struct ParseBlock {
    int index;
    int offset;
};

std::vector<ParseBlock> optimalParse(std::span<const std::uint8_t> in, int offsetLimit) {
    const int n = static_cast<int>(in.size());
    const int limit = std::min(32640, offsetLimit);
    const int tableOffsets = std::max(std::min(limit, n - 1), 1) + 1;
    Blocks blocks;
    // For each offset, the best chain that ends now in literals after a match at that offset, and
    // the best that ends in such a match.
    std::vector<int> lastLiteral(tableOffsets, -1), lastMatch(tableOffsets, -1);
    std::vector<int> matchLength(tableOffsets, 0), optimal(n, -1);
    std::vector<int> bestLength(std::max(n + 1, 3), 0);
    bestLength[1] = 1;
    // The start block stands before the input with offset 1, the writer's first `lastOffset`. Its
    // -1 bits cancel the first literal's flag, which is never stored.
    blocks.assign(lastMatch[1], blocks.allocate(-1, -1, 1, -1));

    auto offerOptimal = [&](int i, int block) {
        // On a tie the earlier offer stays, so the order of the offers decides the output.
        if (optimal[i] < 0 || blocks[optimal[i]].bits > blocks[block].bits) {
            blocks.assign(optimal[i], block);
        }
    };
    for (int i = 0; i < n; ++i) {
        // bestLength[k] is the cheapest match length up to k ending at i. It depends on optimal[i
        // - k], so it is rebuilt for each position, only as far as a match needs it.
        int bestLengthSize = 1;
        const int maxOffset = std::min(limit, std::max(i, 1));
        for (int offset = 1; offset <= maxOffset; ++offset) {
            if (i > 0 && i >= offset && in[i] == in[i - offset]) {
                if (lastLiteral[offset] >= 0) {
                    const int length = i - blocks[lastLiteral[offset]].index;
                    const std::int64_t bits =
                        add(blocks[lastLiteral[offset]].bits, lastOffsetCost(length));
                    blocks.assign(lastMatch[offset],
                                  blocks.allocate(bits, i, offset, lastLiteral[offset]));
                    offerOptimal(i, lastMatch[offset]);
                }
                ++matchLength[offset];
                if (bestLengthSize < matchLength[offset]) {
                    std::int64_t bits = add(blocks[optimal[i - bestLength[bestLengthSize]]].bits,
                                            newOffsetLengthCost(bestLength[bestLengthSize]));
                    do {
                        const int k = ++bestLengthSize;
                        std::int64_t bits2 =
                            add(blocks[optimal[i - k]].bits, newOffsetLengthCost(k));
                        // On equal cost the longer length k wins.
                        if (bits < bits2) {
                            bestLength[k] = bestLength[k - 1];
                            bits2 = bits;
                        } else {
                            bestLength[k] = k;
                        }
                        bits = bits2;
                    } while (bestLengthSize < matchLength[offset]);
                }
                const int length = bestLength[matchLength[offset]];
                const std::int64_t bits =
                    add(blocks[optimal[i - length]].bits, newOffsetCost(offset, length));
                // An index other than i means that no repeated-offset match was made for this
                // position; otherwise the new offset has to be strictly cheaper.
                if (lastMatch[offset] < 0 || blocks[lastMatch[offset]].index != i ||
                    blocks[lastMatch[offset]].bits > bits) {
                    blocks.assign(lastMatch[offset],
                                  blocks.allocate(bits, i, offset, optimal[i - length]));
                    offerOptimal(i, lastMatch[offset]);
                }
            } else {
                matchLength[offset] = 0;
                if (lastMatch[offset] >= 0) {
                    // The run is measured from the last match each time, so one block covers all
                    // its literals.
                    const int length = i - blocks[lastMatch[offset]].index;
                    const std::int64_t bits =
                        add(blocks[lastMatch[offset]].bits, literalCost(length));
                    blocks.assign(lastLiteral[offset],
                                  blocks.allocate(bits, i, 0, lastMatch[offset]));
                    offerOptimal(i, lastLiteral[offset]);
                }
            }
        }
    }

    std::vector<ParseBlock> sequence;
    // The start block, with index -1, ends the walk and is not part of the sequence.
    for (int block = optimal[n - 1]; block >= 0 && blocks[block].index >= 0;
         block = blocks[block].chain) {
        sequence.push_back({blocks[block].index, blocks[block].offset});
    }
    std::reverse(sequence.begin(), sequence.end());
    return sequence;
}

class BitWriter {
public:
    void bit(int value) {
        // After backtrack the next bit goes into the low bit of the last byte. The writer starts
        // in this state, so the first bit, the 0 of the opening literal run, is dropped.
        if (backtrack_) {
            if (value) out_.back() |= 1;
            backtrack_ = false;
            return;
        }
        if (mask_ == 0) {
            mask_ = 0x80;
            // The control byte is reserved where its first bit falls; raw bytes may follow it
            // before its other bits are filled in.
            control_ = out_.size();
            out_.push_back(0);
        }
        if (value) out_[control_] |= mask_;
        mask_ >>= 1;
    }

    void byte(std::uint8_t value) { out_.push_back(value); }
    void backtrack() { backtrack_ = true; }

    void eliasGamma(int value) {
        int top = 1;
        while (top * 2 <= value)
            top *= 2;
        for (int bit = top / 2; bit > 0; bit /= 2) {
            this->bit(1);
            this->bit((value & bit) ? 1 : 0);
        }
        this->bit(0);
    }

    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
    std::size_t control_ = 0;
    int mask_ = 0;
    bool backtrack_ = true;
};

}  // namespace

Bytes zx02CompressDirect(std::span<const std::uint8_t> input, int offsetLimit) {
    if (input.empty()) return {};
    BitWriter out;
    int lastOffset = 1;
    int previousIndex = -1;
    bool previousLiteral = false;
    for (const ParseBlock& block : optimalParse(input, offsetLimit)) {
        const int length = block.index - previousIndex;
        if (block.offset == 0) {
            out.bit(0);
            out.eliasGamma(length);
            for (int i = previousIndex + 1; i <= block.index; ++i)
                out.byte(input[i]);
        } else if (block.offset == lastOffset && previousLiteral) {
            // The 0 flag means a repeated offset only after literals; after a match it means
            // literals.
            out.bit(0);
            out.eliasGamma(length);
        } else {
            out.bit(1);
            out.eliasGamma((block.offset - 1) / 128 + 1);
            // The low seven bits of offset - 1 move up by one to leave bit 0 for the length: 300
            // gives 3 for the high part and $56 here.
            out.byte(static_cast<std::uint8_t>(((block.offset - 1) * 2) & 0xFF));
            out.backtrack();
            out.eliasGamma(length == 1 ? 256 : length - 1);
            lastOffset = block.offset;
        }
        previousLiteral = block.offset == 0;
        previousIndex = block.index;
    }
    // Offsets up to 32640 have a high part of at most 255, so 256 can mark the end.
    out.bit(1);
    out.eliasGamma(256);
    return out.take();
}

}  // namespace atr::test
