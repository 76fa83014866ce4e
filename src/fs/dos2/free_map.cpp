// The free map (a set bit means free) and its counters.
//
// DOS 1 and 2.0 map sectors 0-719 at VTOC +10 (720 too where the VTOC total counts it). DOS 2.5
// maps 720-1023 in a second VTOC, sector 1024 (+0 mirrors sectors 48-719, +122 free count of
// 721-1023). MyDOS runs the map on from
// sector 360 into 359, 358, ... LiteDOS keeps one bit per cluster.
#include <algorithm>
#include <bit>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "image/disk_image.h"

namespace atr {

using namespace dos2;

namespace {

std::uint8_t maskOf(std::uint32_t bit) {
    return static_cast<std::uint8_t>(0x80u >> (bit % 8));
}

}  // namespace

std::optional<Dos2Fs::MapBit> Dos2Fs::mapBit(std::uint32_t s) const {
    const std::uint32_t size = image->sectorSize;
    switch (variant_) {
        case Dos2Variant::Dos25:
            if (s >= dos2MappedSectors && s < dos25SecondVtoc &&
                image->sectorCount >= dos25SecondVtoc) {
                return MapBit{dos25SecondVtoc, (s - dos25MirrorFrom) / 8, maskOf(s)};
            }
            [[fallthrough]];
        case Dos2Variant::Dos1:
        case Dos2Variant::Dos2:
        case Dos2Variant::UnknownVtoc:
            if (s >= dos2MappedSectors && !(s == dos2MappedSectors && mapsSector720_)) {
                return std::nullopt;
            }
            return MapBit{vtocSector, s / 8 + mapOffset, maskOf(s)};
        case Dos2Variant::MyDos: {
            const std::uint32_t p = s / 8 + mapOffset;
            if (p / size >= vtocSectors_) return std::nullopt;
            return MapBit{vtocSector - p / size, p % size, maskOf(s)};
        }
        case Dos2Variant::LiteDos: {
            const std::uint32_t cluster = s / clusterSize_;
            const std::uint32_t p = cluster / 8 + mapOffset;
            if (p >= size) return std::nullopt;
            return MapBit{vtocSector, p, maskOf(cluster)};
        }
    }
    return std::nullopt;
}

bool Dos2Fs::isFree(std::uint32_t s) const {
    const auto bit = mapBit(s);
    return bit && (sectorBytes(bit->sector)[bit->offset] & bit->mask) != 0;
}

bool Dos2Fs::eightUsed(std::uint32_t s) const {
    if (variant_ == Dos2Variant::LiteDos || s % 8 != 0) return false;
    const auto bit = mapBit(s);
    return !bit || sectorBytes(bit->sector)[bit->offset] == 0;
}

void Dos2Fs::setFreeBit(std::uint32_t s, bool free) {
    const auto bit = mapBit(s);
    if (!bit) return;
    auto setIn = [free](std::uint8_t& byte, std::uint8_t mask) {
        byte = free ? (byte | mask) : (byte & ~mask);
    };
    setIn(sectorBytes(bit->sector)[bit->offset], bit->mask);
    // DOS 2.5 keeps sectors 48-719 in both maps.
    if (variant_ == Dos2Variant::Dos25 && s >= dos25MirrorFrom && s < dos2MappedSectors &&
        image->sectorCount >= dos25SecondVtoc) {
        setIn(sectorBytes(dos25SecondVtoc)[(s - dos25MirrorFrom) / 8], bit->mask);
    }
}

bool Dos2Fs::isClusterFree(std::uint32_t cluster) const {
    return isFree(cluster * clusterSize_);
}

// Every map but LiteDOS's gives the eight sectors from a multiple of 8 the bits of one byte
// (or none of them: the limits between maps are multiples of 8), which counts them at once.
std::uint32_t Dos2Fs::countFree(std::uint32_t from, std::uint32_t to) const {
    const bool bytePerEight = variant_ != Dos2Variant::LiteDos;
    std::uint32_t count = 0;
    for (std::uint64_t s = from; s <= to;) {
        const auto sector = static_cast<std::uint32_t>(s);
        if (bytePerEight && sector % 8 == 0 && to - sector >= 7) {
            if (const auto bit = mapBit(sector)) {
                count += static_cast<std::uint32_t>(
                    std::popcount(sectorBytes(bit->sector)[bit->offset]));
            }
            s += 8;
            continue;
        }
        count += isFree(sector) ? 1 : 0;
        ++s;
    }
    return count;
}

Dos2Fs::FreeCounters Dos2Fs::countedFreeCounters() const {
    FreeCounters counted;
    switch (variant_) {
        case Dos2Variant::Dos1:
        case Dos2Variant::Dos2:
            counted.main = countFree(0, mapsSector720_ ? dos2MappedSectors : dos2MappedSectors - 1);
            break;
        case Dos2Variant::Dos25:
            counted.main = countFree(0, dos2MappedSectors - 1);
            // DOS 2.5 never uses sector 720, and does not count it, whatever its bit says.
            if (image->sectorCount >= dos25SecondVtoc) {
                counted.upper = countFree(dos2MappedSectors + 1, dos25SecondVtoc - 1);
            }
            break;
        case Dos2Variant::MyDos:
            counted.main = countFree(0, maxSector_);
            break;
        case Dos2Variant::LiteDos: {
            std::uint32_t clusters = 0;
            for (std::uint32_t c = 0; c <= maxSector_ / clusterSize_; ++c) {
                clusters += isClusterFree(c) ? 1 : 0;
            }
            counted.main = clusterSize_ * clusters;
            break;
        }
        case Dos2Variant::UnknownVtoc:
            break;
    }
    return counted;
}

Dos2Fs::FreeCounters Dos2Fs::storedFreeCounters() const {
    FreeCounters stored{le16(vtoc() + vtocFree), std::nullopt};
    if (variant_ == Dos2Variant::Dos25 && image->sectorCount >= dos25SecondVtoc) {
        stored.upper = le16(sectorBytes(dos25SecondVtoc).data() + dos25UpperCountOffset);
    }
    return stored;
}

void Dos2Fs::updateFreeCounts() {
    if (variant_ == Dos2Variant::UnknownVtoc) return;
    const FreeCounters counted = countedFreeCounters();
    // A counter above the VTOC's total is a disk no DOS 2 family reader takes (this one
    // neither): the change stops before it, and the disk stays as it was.
    if (const auto total = totalBelowFree(counted.main)) {
        throw AtrError("the VTOC says the volume holds " + std::to_string(*total) +
                       " sectors, fewer than its " + std::to_string(counted.main) +
                       " free ones: the disk is left as it is");
    }
    storeFreeCounts(counted);
}

void Dos2Fs::storeFreeCounts(const FreeCounters& counters) {
    putLe16(vtoc() + vtocFree, counters.main);
    if (counters.upper) {
        putLe16(sectorBytes(dos25SecondVtoc).data() + dos25UpperCountOffset, *counters.upper);
    }
}

std::optional<std::uint32_t> Dos2Fs::totalBelowFree(std::uint32_t freeCount) const {
    if (variant_ == Dos2Variant::LiteDos || variant_ == Dos2Variant::UnknownVtoc) {
        return std::nullopt;
    }
    const std::uint32_t total = le16(vtoc() + vtocTotal);
    if (freeCount <= total) return std::nullopt;
    return total;
}

std::uint32_t Dos2Fs::freeSectors() const {
    if (variant_ == Dos2Variant::UnknownVtoc) return 0;
    // FreeDOS 2 disks are counted from the map itself, not from the VTOC counter.
    if (isFreeDos2) return countFree(1, maxSector_);
    const FreeCounters stored = storedFreeCounters();
    return stored.main + stored.upper.value_or(0);
}

std::uint32_t Dos2Fs::sectorLimit() const {
    switch (variant_) {
        case Dos2Variant::Dos25:
            return std::min(maxSector_, dos25SecondVtoc - 1);
        case Dos2Variant::MyDos:
        case Dos2Variant::LiteDos:
            return maxSector_;
        default:
            return std::min(maxSector_, dos2MappedSectors - 1);
    }
}

}  // namespace atr
