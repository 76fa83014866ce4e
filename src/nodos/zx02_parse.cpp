#include "nodos/zx02_parse.h"

#include <algorithm>
#include <array>
#include <bit>

namespace atr {

// The parse keeps, for every offset, the best block that ends in a copy from that offset (its
// "match") and the best block that ends in a literal run after that match; for every position,
// the best block that ends there. Written out plainly that is a new block per position and
// offset. Here only the values that decide the parse are kept per offset, and a block is made only
// when something must point at it:
// - while an offset does not match, its literal run only grows, so the run's block is made when
//   the offset matches again (a copy from the last offset follows it), and the cheapest run per
//   position is found from the values alone;
// - a match becomes a block only once a literal run or a position's best block points at it;
// - an offset that has matched for more than 256 positions in a row can only end in a new-offset
//   copy of the position's best length, which is the same for all such offsets: its match is not
//   updated while the run lasts, only worked out from the position's values once it ends.
// A run or copy longer than 256 bytes cannot be written; such a candidate never wins and replaces
// only what the code replaces in the same way, so it is left out.

namespace {

constexpr int maxLength = 256;
constexpr int maxOffset = 32640;
constexpr std::int32_t never = 1 << 29;          // the cost of what cannot be written
constexpr std::int32_t noPosition = -(1 << 29);  // an offset that has not matched yet
constexpr std::int32_t longRun = 1 << 29;        // an offset in a run of more than 256 matches
constexpr std::int32_t chainsToLiteral = -1;     // a match that copies from the last offset

int eliasBits(int value) {
    return 2 * std::bit_width(static_cast<unsigned>(value)) - 1;
}

struct CostTables {
    // literal[k - 1] for runs of k = 1..256 bytes; literal[256] for anything longer.
    std::array<std::int32_t, maxLength + 1> literal{};
    std::array<std::int32_t, maxLength + 1> lastOffset{};  // by length
    std::array<std::int32_t, maxLength + 1> newLength{};   // the length part of a new-offset copy

    CostTables() {
        for (int k = 1; k <= maxLength; ++k) {
            literal[k - 1] = eliasBits(k) + 8 * k + 1;
            lastOffset[k] = eliasBits(k) + 1;
            newLength[k] = k == 1 ? eliasBits(256) : k == 2 ? 1 : eliasBits(k - 1);
        }
        literal[maxLength] = never;
    }
};

const CostTables costs;

std::int32_t offsetCost(int offset) {
    return 8 + eliasBits((offset - 1) / 128 + 1);
}

// Parse blocks, recycled through reference counts; free blocks are linked through `chain`.
class BlockPool {
public:
    struct Block {
        std::int32_t bits;
        std::int32_t index;
        std::int32_t offset;
        std::int32_t chain;
        std::int32_t references;
    };

    // The new block has one reference, the caller's.
    int make(std::int32_t bits, std::int32_t index, std::int32_t offset, std::int32_t chain) {
        int id = free_;
        if (id >= 0) {
            free_ = blocks_[id].chain;
        } else {
            id = static_cast<int>(blocks_.size());
            blocks_.emplace_back();
        }
        blocks_[id] = Block{bits, index, offset, chain, 1};
        if (chain >= 0) ++blocks_[chain].references;
        return id;
    }

    void hold(int id) { ++blocks_[id].references; }

    void drop(int id) {
        while (id >= 0 && --blocks_[id].references == 0) {
            const int chain = blocks_[id].chain;
            blocks_[id].chain = free_;
            free_ = id;
            id = chain;
        }
    }

    const Block& operator[](int id) const { return blocks_[id]; }

private:
    std::vector<Block> blocks_;
    int free_ = -1;
};

class OptimalParse {
public:
    OptimalParse(std::span<const std::uint8_t> input, int offsetLimit)
        : in_(input),
          n_(static_cast<int>(input.size())),
          limit_(std::clamp(offsetLimit, maxLength, maxOffset)) {
        const int offsets = std::max(std::min(limit_, n_ - 1), 1) + 1;
        match_.assign(offsets, MatchValue{0, noPosition});
        offset_.assign(offsets, OffsetState{});
        optimalBits_.assign(n_, 0);
        optimalBlock_.assign(n_, -1);
        longRunBits_.assign(n_, 0);
        longRunLength_.assign(n_, 0);
        // The copy "before the start": the first literal run then needs no indicator bit.
        match_[1] = MatchValue{-1, -1};
        offset_[1].block = pool_.make(-1, -1, 1, -1);
    }

    std::vector<Zx02Block> run() {
        for (int i = 0; i < n_; ++i)
            parsePosition(i);
        std::vector<Zx02Block> blocks;
        for (int id = optimalBlock_[n_ - 1]; id >= 0 && pool_[id].index >= 0; id = pool_[id].chain)
            blocks.push_back({pool_[id].index, pool_[id].offset});
        std::reverse(blocks.begin(), blocks.end());
        return blocks;
    }

private:
    struct MatchValue {
        std::int32_t bits;
        std::int32_t index;  // the last position at which the offset matched, or longRun
    };

    struct OffsetState {
        std::int32_t chain = 0;      // the match's chain: a position's best block, or the literal
        std::int32_t block = -1;     // the match as a block, once needed
        std::int32_t runLength = 0;  // matches in a row up to the match's position
        // The literal run that the current run of matches follows (bits `never`: none), and
        // the match it follows in turn, as values or as a block.
        std::int32_t literalBits = never;
        std::int32_t literalIndex = 0;
        std::int32_t literalBlock = -1;
        std::int32_t beforeBits = 0;
        std::int32_t beforeIndex = 0;
        std::int32_t beforeChain = 0;  // a position
        std::int32_t beforeBlock = -1;
    };

    enum class Kind { Literal, Match, LongRun };

    struct Candidate {
        std::int32_t bits = never;
        int offset = 0;
        Kind kind = Kind::Literal;
    };

    // Offsets in increasing order; among equal costs the first candidate stays.
    void parsePosition(int i) {
        const int offsets = std::min(limit_, std::max(i, 1));
        bestLengthSize_ = 1;
        longRunReady_ = false;
        Candidate best;
        const std::uint8_t current = in_[i];
        for (int offset = 1; offset <= offsets; ++offset) {
            MatchValue& match = match_[offset];
            if (i > 0 && in_[i - offset] == current) {
                const Candidate candidate = matchCandidate(offset, i);
                if (candidate.bits < best.bits) best = candidate;
                continue;
            }
            if (match.index == longRun) endLongRun(offset, i);
            const auto lengthLess1 = static_cast<unsigned>(i - 1 - match.index);
            const std::int32_t bits =
                match.bits + costs.literal[std::min(lengthLess1, unsigned{maxLength})];
            if (bits < best.bits) best = {bits, offset, Kind::Literal};
        }
        settle(i, best);
    }

    Candidate matchCandidate(int offset, int i) {
        MatchValue& match = match_[offset];
        if (match.index != longRun) {
            if (match.index != i - 1 || offset_[offset].runLength < maxLength) {
                matchAt(offset, i);
                return {match.bits, offset, Kind::Match};
            }
            beginLongRun(offset);
        }
        return {longRunBits(i) + offsetCost(offset), offset, Kind::LongRun};
    }

    void matchAt(int offset, int i) {
        OffsetState& state = offset_[offset];
        int run;
        if (match_[offset].index == i - 1) {
            run = ++state.runLength;
        } else {
            startRun(offset, i);
            run = state.runLength = 1;
        }
        const int length = bestLength(std::min(run, maxLength), i);
        const std::int32_t bits =
            optimalBits_[i - length] + offsetCost(offset) + costs.newLength[length];
        // A copy from the last offset is tried first and stays on equal cost.
        if (run <= maxLength && state.literalBits != never) {
            const std::int32_t lastOffsetBits = state.literalBits + costs.lastOffset[run];
            if (lastOffsetBits <= bits) {
                setMatch(offset, lastOffsetBits, i, chainsToLiteral);
                return;
            }
        }
        setMatch(offset, bits, i, i - length);
    }

    // A run of matches begins at i: the literal run from the offset's last match up to i - 1 is
    // what a copy from the last offset would follow. It is kept as values; it becomes a block
    // only when a block must point at it.
    void startRun(int offset, int i) {
        OffsetState& state = offset_[offset];
        const MatchValue& match = match_[offset];
        const int length = i - 1 - match.index;
        // A match that copies from the last offset points at the literal run about to go.
        if (length <= maxLength && state.chain == chainsToLiteral) matchBlock(offset);
        pool_.drop(state.literalBlock);
        pool_.drop(state.beforeBlock);
        state.literalBlock = -1;
        state.beforeBlock = -1;
        state.literalBits = never;
        if (length > maxLength) return;
        state.literalBits = match.bits + costs.literal[length - 1];
        state.literalIndex = i - 1;
        if (state.block >= 0) {
            state.beforeBlock = state.block;
            pool_.hold(state.block);
        } else {
            state.beforeBits = match.bits;
            state.beforeIndex = match.index;
            state.beforeChain = state.chain;
        }
    }

    void setMatch(int offset, std::int32_t bits, int index, std::int32_t chain) {
        OffsetState& state = offset_[offset];
        pool_.drop(state.block);
        state.block = -1;
        state.chain = chain;
        match_[offset] = MatchValue{bits, index};
    }

    int matchBlock(int offset) {
        OffsetState& state = offset_[offset];
        if (state.block < 0) {
            const std::int32_t chain =
                state.chain == chainsToLiteral ? literalBlock(offset) : optimalBlock_[state.chain];
            state.block = pool_.make(match_[offset].bits, match_[offset].index, offset, chain);
        }
        return state.block;
    }

    int literalBlock(int offset) {
        OffsetState& state = offset_[offset];
        if (state.literalBlock < 0) {
            if (state.beforeBlock < 0) {
                state.beforeBlock = pool_.make(state.beforeBits, state.beforeIndex, offset,
                                               optimalBlock_[state.beforeChain]);
            }
            state.literalBlock =
                pool_.make(state.literalBits, state.literalIndex, 0, state.beforeBlock);
        }
        return state.literalBlock;
    }

    // From here on, while the offset matches, its match is a new-offset copy of the length
    // longRunLength_ at each position; its literal run cannot be followed any more.
    void beginLongRun(int offset) {
        OffsetState& state = offset_[offset];
        pool_.drop(state.block);
        pool_.drop(state.literalBlock);
        pool_.drop(state.beforeBlock);
        state.block = -1;
        state.literalBlock = -1;
        state.beforeBlock = -1;
        state.literalBits = never;
        match_[offset].index = longRun;
    }

    // The offset matched up to i - 1: its match is the one it had there.
    void endLongRun(int offset, int i) {
        const int last = i - 1;
        offset_[offset].chain = last - longRunLength_[last];
        match_[offset] = MatchValue{longRunBits_[last] + offsetCost(offset), last};
    }

    // The new-offset cost at i of the best length up to 256, without the offset's own part.
    std::int32_t longRunBits(int i) {
        if (!longRunReady_) {
            const int length = bestLength(maxLength, i);
            longRunLength_[i] = length;
            longRunBits_[i] = optimalBits_[i - length] + costs.newLength[length];
            longRunReady_ = true;
        }
        return longRunBits_[i];
    }

    // The best length up to `length` for a new-offset copy ending at i; ties go to the longer.
    int bestLength(int length, int i) {
        if (bestLengthSize_ < length) {
            int size = bestLengthSize_;
            std::int32_t bits =
                optimalBits_[i - bestLength_[size]] + costs.newLength[bestLength_[size]];
            while (size < length) {
                const int k = ++size;
                std::int32_t bits2 = optimalBits_[i - k] + costs.newLength[k];
                if (bits < bits2) {
                    bestLength_[k] = bestLength_[k - 1];
                    bits2 = bits;
                } else {
                    bestLength_[k] = k;
                }
                bits = bits2;
            }
            bestLengthSize_ = size;
        }
        return bestLength_[length];
    }

    void settle(int i, const Candidate& best) {
        optimalBlock_[i] = bestBlock(i, best);
        optimalBits_[i] = best.bits;
    }

    // The winner at i as a block with a reference for optimalBlock_.
    int bestBlock(int i, const Candidate& best) {
        switch (best.kind) {
            case Kind::Match: {
                const int id = matchBlock(best.offset);
                pool_.hold(id);
                return id;
            }
            case Kind::LongRun:
                return pool_.make(best.bits, i, best.offset, optimalBlock_[i - longRunLength_[i]]);
            case Kind::Literal:
                break;
        }
        return pool_.make(best.bits, i, 0, matchBlock(best.offset));
    }

    std::span<const std::uint8_t> in_;
    int n_;
    int limit_;
    BlockPool pool_;
    std::vector<MatchValue> match_;    // per offset, scanned at every position
    std::vector<OffsetState> offset_;  // per offset, used when it matches
    std::vector<std::int32_t> optimalBits_;
    std::vector<std::int32_t> optimalBlock_;  // each holds a reference for the whole parse
    std::vector<std::int32_t> longRunBits_;   // per position, see longRunBits
    std::vector<std::int32_t> longRunLength_;
    std::array<int, maxLength + 1> bestLength_{0, 1};
    int bestLengthSize_ = 1;
    bool longRunReady_ = false;
};

}  // namespace

std::vector<Zx02Block> zx02OptimalParse(std::span<const std::uint8_t> input, int offsetLimit) {
    if (input.empty()) return {};
    return OptimalParse(input, offsetLimit).run();
}

}  // namespace atr
