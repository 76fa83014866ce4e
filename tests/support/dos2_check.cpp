/*
 * Checks a DOS 2 family volume by working out from its directories who owns each sector and
 * comparing that with the free map and its counters. Checker claims the system tables first, then
 * walks directories and files, then the chains of entries open for writing; only then can it judge
 * the map, which needs the owners complete. Disagreements collect as text, and an empty list means
 * none was found. The dos2 functions at the end read and write map bits through bitsOf, the same
 * lookup the checks use, and they also serve for building volumes.
 */
#include "support/dos2_check.h"

#include <algorithm>
#include <optional>
#include <set>

namespace atr::test {

namespace {

constexpr std::uint32_t vtoc = 360;
constexpr std::uint32_t secondVtoc = 1024;

// The place of one map bit: the disk sector, the byte in it and the mask. A set bit means free.
struct Bit {
    std::uint32_t sector;
    std::uint32_t offset;
    std::uint8_t mask;
};

// How many sectors the map takes, read from VTOC byte 0 on MyDOS. Code 3 means 3 * 128 - 128 = 256
// bytes: two sectors of 128 bytes or one of 256.
std::uint32_t vtocSectorCount(const DiskImage& image, Dos2Variant variant) {
    if (variant != Dos2Variant::MyDos) return 1;
    const std::uint32_t code = image.sector(vtoc)[0];
    const std::uint32_t bytes = code <= 2 ? 128 : code * 128 - 128;
    return std::max(1u, (bytes + image.sectorSize - 1) / image.sectorSize);
}

// Where the free bit of sector s lives; DOS 2.5 also mirrors sectors 48-719 in sector 1024.
std::vector<Bit> bitsOf(const DiskImage& image, Dos2Variant variant, std::uint32_t s) {
    const std::uint32_t size = image.sectorSize;
    const auto mask = [](std::uint32_t bit) {
        return static_cast<std::uint8_t>(0x80 >> (bit % 8));
    };
    switch (variant) {
        case Dos2Variant::MyDos: {
            // The map runs on into lower sectors. With 128-byte sectors, sector 1000 has its bit
            // in byte 135, which is sector 359, offset 7, mask 0x80.
            const std::uint32_t p = 10 + s / 8;
            // Beyond the stored map a sector has no bit, and dos2IsFree then reports it as not
            // free.
            if (p / size >= vtocSectorCount(image, variant)) return {};
            return {{vtoc - p / size, p % size, mask(s)}};
        }
        case Dos2Variant::LiteDos: {
            // One bit stands for a whole cluster, so each of its sectors leads to the same bit,
            // and setting one sets them all.
            const std::uint32_t cluster = s / dos2ClusterSize(image, variant);
            if (10 + cluster / 8 >= size) return {};
            return {{vtoc, 10 + cluster / 8, mask(cluster)}};
        }
        case Dos2Variant::Dos25: {
            // The order matters: dos2IsFree reads only the first bit, so sector 360 decides for
            // 48-719, and checkMirror takes the second as the copy.
            std::vector<Bit> bits;
            if (s < 720) bits.push_back({vtoc, 10 + s / 8, mask(s)});
            // The second map starts at sector 48, a multiple of 8, so the mask for s still fits:
            // sector 720 is byte 84, mask 0x80.
            if (s >= 48 && s < 1024) bits.push_back({secondVtoc, (s - 48) / 8, mask(s)});
            return bits;
        }
        default:
            if (s >= 720) return {};
            return {{vtoc, 10 + s / 8, mask(s)}};
    }
}

// Both ends are included. Sectors without a map bit add nothing, so a range may run past the map.
std::uint32_t countFreeIn(const DiskImage& image, Dos2Variant variant, std::uint32_t from,
                          std::uint32_t to) {
    std::uint32_t count = 0;
    for (std::uint32_t s = from; s <= to; ++s)
        count += dos2IsFree(image, variant, s) ? 1 : 0;
    return count;
}

// The counters the map implies: VTOC +3, and for DOS 2.5 sector 1024 +122, which counts
// sectors 721-1023 (DOS 2.5 never uses sector 720, whatever its bit says).
std::pair<std::uint32_t, std::uint32_t> expectedCounts(const DiskImage& image,
                                                       Dos2Variant variant) {
    const std::uint32_t n = image.sectorCount;
    switch (variant) {
        case Dos2Variant::Dos25:
            return {countFreeIn(image, variant, 0, 719), countFreeIn(image, variant, 721, 1023)};
        case Dos2Variant::MyDos:
            return {countFreeIn(image, variant, 0, n), 0};
        case Dos2Variant::LiteDos: {
            const std::uint32_t a = dos2ClusterSize(image, variant);
            std::uint32_t clusters = 0;
            for (std::uint32_t c = 0; c <= n / a; ++c) {
                clusters += dos2IsFree(image, variant, c * a) ? 1 : 0;
            }
            // The counter is in sectors, so a free cluster adds its full size.
            return {a * clusters, 0};
        }
        default:
            return {countFreeIn(image, variant, 0, 719), 0};
    }
}

// Good for one run: owners and problems pile up in the members. It keeps a reference to the image
// of fs, which must outlive it.
class Checker {
public:
    // owner_ is indexed by sector number, which starts at 1, hence the extra element. Element 0
    // stays empty because claim rejects sector 0.
    Checker(const Dos2Fs& fs, std::uint32_t bootSectors)
        : image_(*fs.image),
          variant_(fs.variant()),
          bootSectors_(bootSectors),
          subdirectories_(fs.variant() == Dos2Variant::MyDos),
          owner_(image_.sectorCount + 1) {}

    std::vector<std::string> run() {
        // Comes before the directory walk because holdsDirectory rejects sectors that already have
        // an owner, the tables among them.
        claimSystemSectors();
        checkDirectory(0, "", 0);
        // Entries left open for writing own their chain up to the first sector another owns.
        for (const OpenEntry& open : openEntries_)
            claimOpenChain(open);
        checkFreeMap();
        checkCounters();
        checkMirror();
        return problems_;
    }

private:
    void problem(const std::string& text) { problems_.push_back(text); }

    // An empty string means no owner. The first claimant keeps the sector, and later ones are
    // reported against it.
    void claim(std::uint32_t s, const std::string& who) {
        if (s == 0 || s > image_.sectorCount) {
            problem(who + ": sector " + std::to_string(s) + " is outside the disk");
        } else if (!owner_[s].empty()) {
            problem("sector " + std::to_string(s) + " is owned by " + owner_[s] + " and " + who);
        } else {
            owner_[s] = who;
        }
    }

    void claimSystemSectors() {
        for (std::uint32_t k = 0; k < vtocSectorCount(image_, variant_); ++k)
            claim(vtoc - k, "VTOC");
        if (variant_ == Dos2Variant::Dos25) claim(secondVtoc, "VTOC2");
        for (std::uint32_t s : dos2RootSectors(image_, variant_))
            claim(s, "root directory");
    }

    // Cuts a subdirectory off at the end of the disk, so a damaged start sector cannot lead the
    // scan past it.
    std::vector<std::uint32_t> directorySectors(std::uint32_t first) const {
        if (first == 0) return dos2RootSectors(image_, variant_);
        std::vector<std::uint32_t> sectors;
        for (std::uint32_t s = first; s < first + 8 && s <= image_.sectorCount; ++s) {
            sectors.push_back(s);
        }
        return sectors;
    }

    void checkDirectory(std::uint32_t first, const std::string& prefix, int depth) {
        if (depth > 16) return problem(prefix + ": directories nested too deep");
        const auto sectors = directorySectors(first);
        for (std::uint32_t n = 0; n < sectors.size() * 8; ++n) {
            const std::uint8_t* entry = image_.sector(sectors[n / 8]).data() + (n % 8) * 16;
            // A zero flag byte ends the directory, so slots behind it are not looked at; deleted
            // entries are only skipped.
            if (entry[0] == 0) break;
            if (entry[0] & 0x80) continue;
            const std::string name(entry + 5, entry + 16);
            const std::string path = prefix + name;
            const std::uint32_t start = le16(entry + 3);
            // Both bits together mean the file is still being written. Its count and last link may
            // be unfinished, so it is set aside and not held to the rules of checkFile.
            if ((entry[0] & 0x41) == 0x41) {
                openEntries_.push_back({path, n, entry[0], start});
                continue;
            }
            // On MyDOS the flag is enough. Elsewhere the sectors must also look like a directory,
            // or the entry is checked as a file.
            if ((entry[0] & 0x10) && (subdirectories_ || holdsDirectory(start))) {
                if (le16(entry + 1) != 8) problem(path + ": directory sector count is not 8");
                // Recording the start before descending stops a directory that contains itself,
                // directly or through others, from being walked again.
                if (!enteredDirectories_.insert(start).second) {
                    problem(path + ": directory reached twice");
                    continue;
                }
                // Claims all 8 sectors, also those past the end of the disk, which claim reports.
                for (std::uint32_t s = start; s < start + 8; ++s)
                    claim(s, path + "\\");
                checkDirectory(start, path + "\\", depth + 1);
            } else {
                checkFile(entry, n, path);
            }
        }
    }

    // Other tools keep MyDOS directories on DOS 2 volumes: 8 used sectors off the tables whose
    // live entries fit the disk, zeroed behind the last.
    bool holdsDirectory(std::uint32_t start) const {
        if (start < 4 || start + 7 > image_.sectorCount) return false;
        for (std::uint32_t s = start; s < start + 8; ++s) {
            // Owners are those found so far in the walk, so the answer can depend on which entries
            // came earlier.
            if (!owner_[s].empty() || dos2IsFree(image_, variant_, s)) return false;
        }
        bool ended = false;
        for (std::uint32_t n = 0; n < 64; ++n) {
            const std::uint8_t* entry = image_.sector(start + n / 8).data() + (n % 8) * 16;
            ended = ended || entry[0] == 0;
            if (ended) {
                if (std::count(entry, entry + 16, 0) != 16) return false;  // zeroed behind
                continue;
            }
            const std::uint32_t count = le16(entry + 1);
            const std::uint32_t first = le16(entry + 3);
            // A live entry may have first sector 0 only if its count is 0 as well. Deleted entries
            // are exempt from the test.
            const bool fits = count <= image_.sectorCount && first <= image_.sectorCount &&
                              (count == 0 || first != 0);
            if (!(entry[0] & 0x80) && !fits) return false;
        }
        return true;
    }

    // A narrow link keeps the file number in the upper six bits, masked off here. The bytes 0x16,
    // 0x58 give 600 as a narrow link and 5720 as a wide one.
    std::uint32_t nextOf(std::uint32_t s, bool wide) const {
        const auto bytes = image_.sector(s);
        const std::size_t size = bytes.size();
        return (wide ? bytes[size - 3] : bytes[size - 3] & 3u) * 256u + bytes[size - 2];
    }

    // 16-bit links that run off a disk of fewer than 1024 sectors are file-number links that
    // one peer flags as 16-bit.
    bool linksAreWide(std::uint32_t s, bool flaggedWide) const {
        if (!flaggedWide || image_.sectorCount >= 1024) return flaggedWide;
        // Follows the chain as if the links were wide. Ending at 0 or coming round to a visited
        // sector confirms the flag; only a link past the end of the disk refutes it, as 5720 would
        // on a 720-sector disk.
        std::set<std::uint32_t> seen;
        for (; s != 0 && s <= image_.sectorCount && seen.insert(s).second; s = nextOf(s, true)) {
        }
        return s <= image_.sectorCount;
    }

    struct OpenEntry {
        std::string path;
        std::uint32_t slot;
        std::uint8_t flags;
        std::uint32_t start;
    };

    void claimOpenChain(const OpenEntry& open) {
        const bool wide = linksAreWide(open.start, (open.flags & 0x04) != 0);
        std::set<std::uint32_t> seen;
        for (std::uint32_t s = open.start; s != 0 && s <= image_.sectorCount; s = nextOf(s, wide)) {
            // Stops without a report, because the end of an unfinished chain may still point at a
            // sector that belongs to something else.
            if (!owner_[s].empty() || !seen.insert(s).second) return;
            claim(s, open.path);
        }
    }

    void checkFile(const std::uint8_t* entry, std::uint32_t slot, const std::string& path) {
        const bool wide = linksAreWide(le16(entry + 3), (entry[0] & 0x04) != 0);
        const bool dos1 = variant_ == Dos2Variant::Dos1;
        std::uint32_t s = le16(entry + 3);
        std::uint32_t length = 0;
        std::set<std::uint32_t> seen;
        // length is the position of the sector in the chain during the loop and the number of
        // sectors walked after it.
        for (; s != 0 && length <= image_.sectorCount; ++length) {
            if (s > image_.sectorCount || !seen.insert(s).second) {
                // Returns at once, since comparing the entry's count with a broken chain would
                // only repeat the damage.
                return problem(path + ": chain broken at sector " + std::to_string(s));
            }
            // A sector owned by another file is reported here, but the walk goes on so that the
            // rest of the chain is still checked.
            claim(s, path);
            const auto bytes = image_.sector(s);
            const std::size_t size = bytes.size();
            const std::uint32_t next = nextOf(s, wide);
            const std::uint8_t count = bytes[size - 1];
            // The file number is the slot within the entry's own directory. Wide links use those
            // bits for the sector number, so there is nothing to compare.
            if (!wide && bytes[size - 3] >> 2 != slot) {
                problem(path + ": sector " + std::to_string(s) + " carries file number " +
                        std::to_string(bytes[size - 3] >> 2));
            }
            // On DOS 1 the byte is the position modulo 128, and the last sector must have bit 7
            // set. On the others each sector but the last must be full, 125 bytes of 128 or 253 of
            // 256; the last may hold any count.
            const bool expectedCount =
                dos1 ? (next != 0 ? count == length % 128 : (count & 0x80))
                     : (next == 0 || count == std::min<std::size_t>(size - 3, 255));
            if (!expectedCount) {
                problem(path + ": sector " + std::to_string(s) + " has count byte " +
                        std::to_string(count));
            }
            s = next;
        }
        if (length != le16(entry + 1)) {
            problem(path + ": entry counts " + std::to_string(le16(entry + 1)) +
                    " sectors, chain has " + std::to_string(length));
        }
    }

    // Boot sectors and sector 720 of DOS 2.5 are marked used although no table or file claims
    // them.
    bool mayBeUsedUnowned(std::uint32_t s) const {
        return s <= bootSectors_ || (variant_ == Dos2Variant::Dos25 && s == 720);
    }

    // The highest sector whose bit is judged, limited by the disk and by what the variant's map
    // can describe.
    std::uint32_t mapLimit() const {
        const std::uint32_t n = image_.sectorCount;
        switch (variant_) {
            case Dos2Variant::Dos25:
                return std::min(n, 1023u);
            case Dos2Variant::MyDos:
            case Dos2Variant::LiteDos:
                return n;
            default:
                return std::min(n, 719u);
        }
    }

    void checkFreeMap() {
        const std::uint32_t a = dos2ClusterSize(image_, variant_);
        // Steps by cluster, so each map bit is judged once; for variants other than LiteDOS the
        // cluster is a single sector.
        for (std::uint32_t first = 0; first <= mapLimit(); first += a) {
            if (bitsOf(image_, variant_, first).empty()) continue;
            const std::uint32_t last = std::min(first + a - 1, image_.sectorCount);
            bool owned = false;
            // A LiteDOS cluster that runs past the end of the disk is never free.
            bool excused = first + a - 1 > image_.sectorCount;
            for (std::uint32_t s = first; s <= last; ++s) {
                // One owned sector is enough to justify the used bit of the whole cluster, so the
                // unused rest of a file's last cluster is no problem.
                owned = owned || !owner_[s].empty();
                excused = excused || mayBeUsedUnowned(s);
            }
            const bool free = dos2IsFree(image_, variant_, first);
            // Names each owned sector of the cluster, as they may belong to different owners.
            if (free && owned) {
                for (std::uint32_t s = first; s <= last; ++s) {
                    if (!owner_[s].empty()) {
                        problem("sector " + std::to_string(s) + " of " + owner_[s] +
                                " is marked free");
                    }
                }
            }
            if (!free && !owned && !excused) {
                problem("sector " + std::to_string(first) + " is marked used but nothing owns it");
            }
        }
    }

    void checkCounters() {
        // dos2RecountFree does not write the counters of this variant either, so there is nothing
        // to hold them to.
        if (variant_ == Dos2Variant::UnknownVtoc) return;
        const auto [low, high] = expectedCounts(image_, variant_);
        const std::uint32_t stored = le16(image_.sector(vtoc).data() + 3);
        if (stored != low) {
            problem("VTOC counts " + std::to_string(stored) + " free sectors, the map " +
                    std::to_string(low));
        }
        if (variant_ != Dos2Variant::Dos25) return;
        const std::uint32_t upper = le16(image_.sector(secondVtoc).data() + 122);
        if (upper != high) {
            problem("VTOC2 counts " + std::to_string(upper) + " free sectors, the map " +
                    std::to_string(high));
        }
    }

    void checkMirror() {
        if (variant_ != Dos2Variant::Dos25) return;
        // Only for this range does bitsOf give two bits; outside it bits[1] would not exist.
        for (std::uint32_t s = 48; s < 720; ++s) {
            const auto bits = bitsOf(image_, variant_, s);
            const bool low = image_.sector(bits[0].sector)[bits[0].offset] & bits[0].mask;
            const bool high = image_.sector(bits[1].sector)[bits[1].offset] & bits[1].mask;
            if (low != high) problem("the two maps disagree on sector " + std::to_string(s));
        }
    }

    const DiskImage& image_;
    Dos2Variant variant_;
    std::uint32_t bootSectors_;
    bool subdirectories_;
    std::vector<std::string> owner_;
    std::set<std::uint32_t> enteredDirectories_;
    std::vector<OpenEntry> openEntries_;
    std::vector<std::string> problems_;
};

}  // namespace

// bootSectors is how many sectors, counted from 1, may be marked used without an owner.
std::vector<std::string> checkDos2(const Dos2Fs& fs, std::uint32_t bootSectors) {
    return Checker(fs, bootSectors).run();
}

std::uint32_t dos2ClusterSize(const DiskImage& image, Dos2Variant variant) {
    // The low six bits hold the size less one: 0x43 gives clusters of 4 sectors. The result is at
    // least 1, so it can be divided by.
    return variant == Dos2Variant::LiteDos ? image.sector(vtoc)[0] % 64u + 1u : 1u;
}

bool dos2IsFree(const DiskImage& image, Dos2Variant variant, std::uint32_t s) {
    const auto bits = bitsOf(image, variant, s);
    return !bits.empty() && (image.sector(bits[0].sector)[bits[0].offset] & bits[0].mask) != 0;
}

// Changes each copy of the bit, which keeps the two DOS 2.5 maps equal, and does nothing for a
// sector without one. The counters stay as they were until dos2RecountFree is called.
void dos2SetFree(DiskImage& image, Dos2Variant variant, std::uint32_t s, bool free) {
    for (const Bit& bit : bitsOf(image, variant, s)) {
        std::uint8_t& byte = image.sector(bit.sector)[bit.offset];
        byte = free ? (byte | bit.mask) : (byte & ~bit.mask);
    }
}

// Must follow a series of dos2SetFree calls, or checkCounters finds the stored counts out of step
// with the map.
void dos2RecountFree(DiskImage& image, Dos2Variant variant) {
    if (variant == Dos2Variant::UnknownVtoc) return;
    const auto [low, high] = expectedCounts(image, variant);
    putLe16(image.sector(vtoc).data() + 3, low);
    if (variant == Dos2Variant::Dos25) putLe16(image.sector(secondVtoc).data() + 122, high);
}

// The order is that of the directory slots: slot n lies in element n / 8.
std::vector<std::uint32_t> dos2RootSectors(const DiskImage& image, Dos2Variant variant) {
    std::vector<std::uint32_t> sectors;
    if (variant != Dos2Variant::LiteDos) {
        for (std::uint32_t s = 361; s <= 368; ++s)
            sectors.push_back(s);
        return sectors;
    }
    // The two-cluster block holding sector 360: its part above 360, then its part below.
    const std::uint32_t block = 2 * dos2ClusterSize(image, variant);
    // With clusters of 16 the block is 32 sectors from 352: the root runs through 361-383 and then
    // 352-359, 31 sectors in all. With clusters of 1 it is sector 361 alone.
    const std::uint32_t start = 360 / block * block;
    for (std::uint32_t s = 361; s < start + block; ++s)
        sectors.push_back(s);
    for (std::uint32_t s = start; s < 360; ++s)
        sectors.push_back(s);
    return sectors;
}

}  // namespace atr::test
