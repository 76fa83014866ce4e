/*
 * Encodes disk sectors as DCM archive bytes, either piece by piece as a test dictates or for a
 * whole image. For an image, pack gathers the sectors that hold data, cuts them into passes and
 * has shortestBlock pick the smallest encoding of each against the sector packed before it. The
 * bytes then go out through the same pass, block and endPass calls a test makes by hand. The
 * builder only appends, so calls must come in archive order: a pass header, its blocks, then
 * endPass.
 */
#include "support/dcm_builder.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace atr::test {

namespace {

// Set in a type byte when no sector number follows the body: the next block is for the next
// sector, or the pass ends here.
constexpr std::uint8_t nextFollows = 0x80;

// The body of a run-length block (0x43): literal stretches and runs of 3 or more equal bytes
// in turn, each ending at an offset (the first a plain byte, the others 0 for 256).
std::optional<Bytes> runLengthBody(const Bytes& sector) {
    // Five distinct non-zero bytes and then 123 zeros become 05, the five bytes, 80 (the run ends
    // at 128) and 00: 8 bytes instead of 128.
    const std::size_t size = sector.size();
    Bytes body;
    std::size_t position = 0;
    bool first = true;
    while (position < size) {
        std::size_t runStart = position;
        while (runStart + 2 < size && !(sector[runStart] == sector[runStart + 1] &&
                                        sector[runStart] == sector[runStart + 2])) {
            ++runStart;
        }
        // With fewer than three bytes left no run can start, so the tail joins the literal
        // stretch.
        if (runStart + 2 >= size) runStart = size;
        if (first && runStart == 256) return std::nullopt;  // a first end of 256 cannot be written
        // An end equal to position is an empty stretch, written when a run starts at once. That is
        // why a first end of 0 cannot stand for 256.
        body.push_back(static_cast<std::uint8_t>(runStart & 0xFF));
        body.insert(body.end(), sector.begin() + static_cast<std::ptrdiff_t>(position),
                    sector.begin() + static_cast<std::ptrdiff_t>(runStart));
        first = false;
        position = runStart;
        if (position == size) break;
        std::size_t runEnd = position;
        while (runEnd < size && sector[runEnd] == sector[position])
            ++runEnd;
        body.push_back(static_cast<std::uint8_t>(runEnd & 0xFF));
        body.push_back(sector[position]);
        position = runEnd;
    }
    return body;
}

struct Block {
    std::uint8_t type;
    Bytes body;
};

// The shortest block that turns `previous` into `sector`.
Block shortestBlock(const Bytes& previous, const Bytes& sector) {
    const std::size_t size = sector.size();
    // Besides saving the body, this return guarantees that both scans below meet a difference and
    // stop inside the sector. The two sectors must have equal length.
    if (sector == previous) return {0x46, {}};
    std::vector<Block> candidates{{0x47, sector}};
    std::size_t firstChange = 0;
    while (sector[firstChange] == previous[firstChange])
        ++firstChange;
    std::size_t lastChange = size - 1;
    while (sector[lastChange] == previous[lastChange])
        --lastChange;
    // With a change at byte 0 this form would be one byte longer than the whole sector.
    if (firstChange > 0) {
        Bytes body{static_cast<std::uint8_t>(firstChange)};
        body.insert(body.end(), sector.begin() + static_cast<std::ptrdiff_t>(firstChange),
                    sector.end());
        candidates.push_back({0x44, body});
    }
    // The changed head is stored backwards after its last index: a last change at 2 gives 02, then
    // bytes 2, 1 and 0.
    Bytes begin{static_cast<std::uint8_t>(lastChange)};
    for (std::size_t i = lastChange + 1; i-- > 0;)
        begin.push_back(sector[i]);
    candidates.push_back({0x41, begin});
    // Only bytes 123-127 are stored, so the bytes before must repeat byte 123 and those from 128
    // on must match the previous sector.
    const bool dosShape = std::all_of(sector.begin(), sector.begin() + 123,
                                      [&](std::uint8_t b) { return b == sector[123]; }) &&
                          std::equal(sector.begin() + 128, sector.end(), previous.begin() + 128);
    if (dosShape) candidates.push_back({0x42, Bytes(sector.begin() + 123, sector.begin() + 128)});
    if (auto body = runLengthBody(sector)) candidates.push_back({0x43, *body});
    // On a tie the earliest candidate wins, so the plain sector comes before the others.
    return *std::min_element(
        candidates.begin(), candidates.end(),
        [](const Block& a, const Block& b) { return a.body.size() < b.body.size(); });
}

}  // namespace

DcmBuilder& DcmBuilder::pass(std::uint16_t firstSector, bool last, std::uint8_t archive) {
    ++passes_;
    bytes_.push_back(archive);
    // The first pass of a double-density disk, if also the last, gets 0x80 | 0x20 | 1 = 0xA1.
    bytes_.push_back(static_cast<std::uint8_t>((last ? 0x80 : 0) | (density_ << 5) | passes_));
    bytes_.push_back(lowByte(firstSector));
    bytes_.push_back(highByte(firstSector));
    return *this;
}

DcmBuilder& DcmBuilder::block(std::uint8_t type, const Bytes& body, std::uint16_t nextSector) {
    bytes_.push_back(type);
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    if ((type & nextFollows) == 0) {
        bytes_.push_back(lowByte(nextSector));
        bytes_.push_back(highByte(nextSector));
    }
    return *this;
}

DcmBuilder& DcmBuilder::endPass() {
    bytes_.push_back(0x45);
    return *this;
}

DcmBuilder& DcmBuilder::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes DcmBuilder::pack(const DiskImage& image, std::uint32_t sectorsPerPass) {
    const std::uint8_t density = image.sectorSize == 256 ? 1 : image.sectorCount == 1040 ? 2 : 0;
    // Sectors 1-3 of a double-density disk are packed as 256 bytes, the rest zero.
    std::vector<std::pair<std::uint32_t, Bytes>> sectors;
    for (std::uint32_t n = 1; n <= image.sectorCount; ++n) {
        const auto bytes = image.sector(n);
        if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
            continue;
        Bytes sector(bytes.begin(), bytes.end());
        sector.resize(image.sectorSize, 0);
        sectors.emplace_back(n, sector);
    }
    // A blank disk still needs one pass with one block; without this entry the loop below would
    // write nothing.
    if (sectors.empty()) sectors.emplace_back(1, Bytes(image.sectorSize, 0));
    DcmBuilder builder(density);
    // Carried across passes, so the first block of a later pass is still encoded against the last
    // sector of the one before.
    Bytes previous(image.sectorSize, 0);
    for (std::size_t start = 0; start < sectors.size(); start += sectorsPerPass) {
        const std::size_t end = std::min(sectors.size(), start + sectorsPerPass);
        builder.pass(static_cast<std::uint16_t>(sectors[start].first), end == sectors.size());
        for (std::size_t i = start; i < end; ++i) {
            Block block = shortestBlock(previous, sectors[i].second);
            const bool last = i + 1 == end;
            // For sectors 1, 2 and 5 in one pass, block 1 gets bit 7, block 2 is followed by the
            // number 5, and block 5 gets bit 7 as the last.
            const bool adjacent = !last && sectors[i + 1].first == sectors[i].first + 1;
            if (last || adjacent) block.type |= nextFollows;
            builder.block(block.type, block.body,
                          last ? 0 : static_cast<std::uint16_t>(sectors[i + 1].first));
            previous = sectors[i].second;
        }
        builder.endPass();
    }
    return builder.build();
}

}  // namespace atr::test
