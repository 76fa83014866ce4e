/*
 * Formats and fills DOS 2 family volumes directly in the image bytes, leaving map bits, free
 * counts and the place of the root directory to the helpers of dos2_check. The constructor formats
 * once; after that, adding an entry finds free sectors, marks them used, writes them and the
 * 16-byte slot, recounts, and notes slot and sectors in records_. Calls that take a path look it
 * up in records_ and not on the disk, so they find only what this builder added, and a parent
 * directory must be added before its contents.
 */
#include "support/dos2_builder.h"

#include <algorithm>
#include <stdexcept>

#include "fs/names.h"
#include "support/dos2_check.h"

namespace atr::test {

namespace {

// The first map sector; a MyDOS map that needs more continues downwards in 359, 358 and so on.
constexpr std::uint32_t vtoc = 360;

// The free-map model treats an unknown VTOC like DOS 2.0's.
Dos2Variant mapVariant(Dos2Variant variant) {
    // dos2RecountFree leaves an UnknownVtoc volume alone, so without this mapping its counters
    // would not be written.
    return variant == Dos2Variant::UnknownVtoc ? Dos2Variant::Dos2 : variant;
}

// MyDOS VTOC +0: 2 for one 128-byte map sector, else 1 + the map's length in 128-byte units.
std::uint8_t myDosCode(std::uint32_t sectorCount) {
    // Ten bytes come before the map, and the last sector's bit lies in byte 10 + sectorCount / 8.
    // 720 sectors need 101 bytes, which gives code 2; 1040 sectors need 141 bytes, two units,
    // which gives code 3.
    const std::uint32_t mapBytes = sectorCount / 8 + 11;
    return static_cast<std::uint8_t>(std::max(2u, (mapBytes + 127) / 128 + 1));
}

}  // namespace

// The cluster size is 1 for variants other than LiteDos, so loops that step by clusterSize_ then
// visit single sectors.
Dos2Builder::Dos2Builder(Dos2Variant variant, std::uint16_t sectorSize, std::uint32_t sectorCount,
                         std::uint32_t clusterSize)
    : variant_(variant), clusterSize_(variant == Dos2Variant::LiteDos ? clusterSize : 1) {
    if (sectorCount == 0) sectorCount = variant == Dos2Variant::Dos25 ? 1040 : 720;
    image_ = makeBlankImage(sectorSize, sectorCount);
    format();
}

// The sectors that format leaves marked used. Sector 0 is listed because the map has a bit for it
// although the disk has no such sector.
std::vector<std::uint32_t> Dos2Builder::reservedSectors() const {
    std::vector<std::uint32_t> reserved{0, 1};
    if (variant_ != Dos2Variant::Dos1) reserved.insert(reserved.end(), {2, 3});
    const std::uint32_t vtocCount =
        variant_ == Dos2Variant::MyDos
            ? myDosVtocSectors(myDosCode(image_.sectorCount), image_.sectorSize)
            : 1;
    for (std::uint32_t k = 0; k < vtocCount; ++k)
        reserved.push_back(vtoc - k);
    for (std::uint32_t s : dos2RootSectors(image_, variant_))
        reserved.push_back(s);
    // The second VTOC in sector 1024 needs no entry here, as the DOS 2.5 map ends at 1023.
    if (variant_ == Dos2Variant::Dos25) reserved.push_back(720);
    return reserved;
}

void Dos2Builder::format() {
    const std::uint32_t n = image_.sectorCount;
    std::uint8_t* boot = image_.sector(1).data();
    const std::uint8_t header[] = {0, 3, 0x00, 0x07, 0x40, 0x15, 0x4C, 0x14, 0x07};
    std::copy(std::begin(header), std::end(header), boot);
    if (variant_ == Dos2Variant::MyDos) boot[0] = 'M';
    // One boot sector, in step with reservedSectors, which keeps only sector 1 for this variant.
    if (variant_ == Dos2Variant::Dos1) boot[1] = 1;

    // Byte 0 must be set before the map is touched: the helpers read it back to learn the length
    // of a MyDOS map and the cluster size of a LiteDOS volume.
    std::uint8_t* v = image_.sector(vtoc).data();
    switch (variant_) {
        case Dos2Variant::Dos1:
            v[0] = 1;
            break;
        case Dos2Variant::MyDos:
            v[0] = myDosCode(n);
            break;
        case Dos2Variant::LiteDos:
            // A cluster size of 4 is stored as 0x43; dos2ClusterSize takes the low six bits and
            // adds 1.
            v[0] = static_cast<std::uint8_t>(0x40 + clusterSize_ - 1);
            break;
        default:
            v[0] = 2;
    }
    const Dos2Variant model = mapVariant(variant_);
    const auto reserved = reservedSectors();
    auto isReserved = [&](std::uint32_t s) {
        return std::find(reserved.begin(), reserved.end(), s) != reserved.end();
    };
    std::uint32_t total = 0;
    // A cluster becomes free only as a whole: one reserved sector in it, or an end past the disk,
    // keeps it used.
    for (std::uint32_t first = 0; first <= n; first += clusterSize_) {
        const std::uint32_t last = first + clusterSize_ - 1;
        bool usable = last <= n;
        for (std::uint32_t s = first; s <= last && usable; ++s)
            usable = !isReserved(s);
        if (!usable) continue;
        dos2SetFree(image_, model, first, true);
        // Reading the bit back leaves out sectors the map does not cover, where dos2SetFree does
        // nothing. On a 720-sector DOS 2 volume sector 720 drops out this way and the total is
        // 707.
        if (dos2IsFree(image_, model, first)) total += clusterSize_;
    }
    putLe16(v + 1, variant_ == Dos2Variant::LiteDos ? n : total);  // +1 total sectors
    dos2RecountFree(image_, model);
    if (variant_ == Dos2Variant::UnknownVtoc) v[0] = 0;
}

// Only finds sectors; the caller must mark them used, or the next call returns the same ones.
std::vector<std::uint32_t> Dos2Builder::takeFreeSectors(std::uint32_t count, bool wideLinks) {
    const Dos2Variant model = mapVariant(variant_);
    std::uint32_t limit = image_.sectorCount;
    if (model == Dos2Variant::Dos25) limit = std::min(limit, 1023u);
    if (model == Dos2Variant::Dos1 || model == Dos2Variant::Dos2) limit = std::min(limit, 719u);
    // A link that shares its high byte with the file number has 10 bits for the sector, so it
    // reaches no further than 1023.
    limit = std::min(limit, wideLinks ? 65535u : 1023u);
    std::vector<std::uint32_t> found;
    // The search starts at the second cluster because the first contains sector 0.
    for (std::uint32_t first = clusterSize_; first + clusterSize_ - 1 <= limit;
         first += clusterSize_) {
        if (found.size() >= count) break;
        // addFile works out the chain length from full-size sectors, so shorter ones would make it
        // too short.
        if (image_.sectorLength(first) != image_.sectorSize) continue;
        if (!dos2IsFree(image_, model, first)) continue;
        // A count of 5 with clusters of 4 takes one sector of the second cluster. The other three
        // become used with it, since they share one map bit.
        for (std::uint32_t s = first; s < first + clusterSize_ && found.size() < count; ++s) {
            found.push_back(s);
        }
    }
    if (found.size() < count) throw std::runtime_error("Dos2Builder: disk full");
    return found;
}

// Directory 0 means the root, whose sectors need not be in ascending order; a subdirectory is 8
// sectors in a row. Slot 10 is in the second sector at offset 32.
std::uint8_t* Dos2Builder::slotBytes(std::uint32_t directory, std::uint32_t slot) {
    const std::uint32_t sector =
        directory == 0 ? dos2RootSectors(image_, variant_).at(slot / 8) : directory + slot / 8;
    return image_.sector(sector).data() + (slot % 8) * 16;
}

std::uint32_t Dos2Builder::freeSlot(std::uint32_t directory) {
    const std::uint32_t slots =
        directory == 0 ? static_cast<std::uint32_t>(dos2RootSectors(image_, variant_).size()) * 8
                       : 64;
    for (std::uint32_t n = 0; n < slots; ++n) {
        const std::uint8_t flags = slotBytes(directory, n)[0];
        // A flag byte of 0 marks a slot not used so far, bit 7 a deleted entry whose slot may be
        // taken again.
        if (flags == 0 || (flags & 0x80)) return n;
    }
    throw std::runtime_error("Dos2Builder: directory full");
}

// Entry layout: flags at +0, sector count at +1, first sector at +3, name at +5, extension at +13.
// The copies take exactly 8 and 3 characters, so splitAtariName has to supply that many.
void Dos2Builder::writeEntry(std::uint8_t* entry, std::uint8_t flags, std::uint32_t count,
                             std::uint32_t first, const std::string& name) {
    const auto [name8, ext3] = splitAtariName(name);
    entry[0] = flags;
    putLe16(entry + 1, count);
    putLe16(entry + 3, first);
    std::copy_n(name8.begin(), 8, entry + 5);
    std::copy_n(ext3.begin(), 3, entry + 13);
}

// Splits at the last backslash: for A\B.COM it gives the first sector of A and the name B.COM. It
// throws if the parent was not added as a directory.
std::pair<std::uint32_t, std::string> Dos2Builder::parentOf(const std::string& path) const {
    const auto cut = path.rfind('\\');
    if (cut == std::string::npos) return {0, path};
    return {directorySector(path.substr(0, cut)), path.substr(cut + 1)};
}

const Dos2Builder::Record& Dos2Builder::record(const std::string& path) const {
    const auto found = records_.find(upperCase(path));
    if (found == records_.end()) throw std::runtime_error("Dos2Builder: no entry " + path);
    return found->second;
}

std::uint32_t Dos2Builder::addFile(const std::string& path, const Bytes& contents,
                                   const FileOptions& options) {
    const auto [directory, name] = parentOf(path);
    const bool bigVolume = image_.sectorCount > 1023 &&
                           (variant_ == Dos2Variant::MyDos || variant_ == Dos2Variant::LiteDos);
    std::uint8_t flags = options.flags;
    if (flags == 0) {
        flags = variant_ == Dos2Variant::Dos1 ? 0x40 : (bigVolume ? 0x46 : 0x42);
    }
    const bool wide = (flags & 0x04) != 0;
    // Three bytes at the end of each sector hold the link and the count, leaving 125 of 128 or 253
    // of 256. The count is a single byte, hence the cap of 255 for larger sectors.
    const std::uint32_t perSector = std::min(image_.sectorSize - 3u, 255u);
    const auto length = static_cast<std::uint32_t>(contents.size());
    std::vector<std::uint32_t> sectors = options.sectors;
    if (sectors.empty()) {
        // An empty file still gets one sector, since its entry needs a first sector. 300 bytes at
        // 125 per sector take 3.
        sectors = takeFreeSectors(std::max(1u, (length + perSector - 1) / perSector), wide);
    }
    // The slot must be known before the chain is written, because narrow links carry it as the
    // file number.
    const std::uint32_t slot = freeSlot(directory);

    std::size_t offset = 0;
    for (std::size_t j = 0; j < sectors.size(); ++j) {
        dos2SetFree(image_, mapVariant(variant_), sectors[j], false);
        const auto bytes = image_.sector(sectors[j]);
        const std::size_t size = bytes.size();
        std::fill(bytes.begin(), bytes.end(), 0);
        const std::size_t copied = std::min({size - 3, std::size_t{255}, contents.size() - offset});
        std::copy_n(contents.begin() + static_cast<std::ptrdiff_t>(offset), copied, bytes.begin());
        offset += copied;
        const std::uint32_t next = j + 1 < sectors.size() ? sectors[j + 1] : 0;
        // Narrow links keep the slot in the upper six bits and the top of the sector number in the
        // lower two: slot 5 and next sector 600 give 0x16, 0x58.
        bytes[size - 3] =
            static_cast<std::uint8_t>(wide ? next >> 8 : slot * 4 + ((next >> 8) & 3));
        bytes[size - 2] = static_cast<std::uint8_t>(next);
        bytes[size - 1] = static_cast<std::uint8_t>(copied);
        // DOS 1 numbers the sectors of a chain here, modulo 128, except the last, which holds its
        // byte count with bit 7 set: 50 bytes give 0xB2.
        if (variant_ == Dos2Variant::Dos1 && next != 0) bytes[size - 1] = j % 128;
        if (variant_ == Dos2Variant::Dos1 && next == 0) bytes[size - 1] |= 0x80;
    }
    // Reached when a chain given in the options cannot hold the contents. Its sectors are already
    // written and marked used by then, but no entry points to them.
    if (offset < contents.size()) throw std::runtime_error("Dos2Builder: sectors too few");
    writeEntry(slotBytes(directory, slot), flags, static_cast<std::uint32_t>(sectors.size()),
               sectors.front(), name);
    dos2RecountFree(image_, mapVariant(variant_));
    records_[upperCase(path)] = Record{directory, slot, false, sectors};
    return slot;
}

std::uint32_t Dos2Builder::addDirectory(const std::string& path) {
    const auto [directory, name] = parentOf(path);
    std::uint32_t first = 0;
    // A used sector resets the run. If sectors 4 to 11 are free, the run reaches 8 at 11 and the
    // directory starts at 11 - 7 = 4.
    for (std::uint32_t s = 4, run = 0; s <= image_.sectorCount && first == 0; ++s) {
        run = dos2IsFree(image_, variant_, s) ? run + 1 : 0;
        if (run == 8) first = s - 7;
    }
    if (first == 0) throw std::runtime_error("Dos2Builder: no room for a directory");
    std::vector<std::uint32_t> sectors;
    for (std::uint32_t s = first; s < first + 8; ++s) {
        dos2SetFree(image_, variant_, s, false);
        const auto bytes = image_.sector(s);
        // Zeroed slots read as unused, so freeSlot can hand them out and a directory scan stops at
        // the first.
        std::fill(bytes.begin(), bytes.end(), 0);
        sectors.push_back(s);
    }
    const std::uint32_t slot = freeSlot(directory);
    writeEntry(slotBytes(directory, slot), 0x10, 8, first, name);
    dos2RecountFree(image_, variant_);
    records_[upperCase(path)] = Record{directory, slot, true, sectors};
    return first;
}

// Only the flag byte and the map change. The record stays, so entry and sectorsOf still answer for
// the deleted path.
void Dos2Builder::deleteEntry(const std::string& path) {
    const Record& found = record(path);
    slotBytes(found.directory, found.slot)[0] = 0x80;
    for (std::uint32_t s : found.sectors)
        dos2SetFree(image_, mapVariant(variant_), s, true);
    dos2RecountFree(image_, mapVariant(variant_));
}

std::uint8_t* Dos2Builder::entry(const std::string& path) {
    const Record& found = record(path);
    return slotBytes(found.directory, found.slot);
}

const std::vector<std::uint32_t>& Dos2Builder::sectorsOf(const std::string& path) const {
    return record(path).sectors;
}

std::uint32_t Dos2Builder::directorySector(const std::string& dirPath) const {
    if (dirPath.empty()) return 0;
    const Record& found = record(dirPath);
    if (!found.isDirectory) throw std::runtime_error("Dos2Builder: not a directory " + dirPath);
    return found.sectors.front();
}

}  // namespace atr::test
