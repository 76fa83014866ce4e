// Writing a file: allocation, the sector chain, the directory entry and the DOS.SYS boot record.
#include <algorithm>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "fs/names.h"
#include "image/disk_image.h"

namespace atr {

using namespace dos2;

namespace {

// The highest sector a link can name: 10 bits with file numbers, 16 bits otherwise.
constexpr std::uint32_t fileNumberLinkLimit = 1023;
constexpr std::uint32_t wideLinkLimit = 65535;

}  // namespace

// Takes the lowest-numbered free sectors in ascending order and marks them used only once enough
// are found, so a DiskFullError leaves the map as this call met it. The counters are left to the
// caller's updateFreeCounts.
std::vector<std::uint32_t> Dos2Fs::allocate(std::uint32_t count, bool wideLinks) {
    const std::uint32_t limit =
        std::min(sectorLimit(), wideLinks ? wideLinkLimit : fileNumberLinkLimit);
    // The short boot sectors of a 256-byte disk would not hold a full data sector.
    auto fullLength = [this](std::uint32_t s) {
        return image->sectorLength(s) == image->sectorSize;
    };
    std::vector<std::uint32_t> found;
    if (variant_ == Dos2Variant::LiteDos) {
        // Cluster 0 is passed over because it includes sector 0, and disk sectors count from 1.
        const std::uint32_t clusters = maxSector_ / clusterSize_;
        for (std::uint32_t c = 1; c <= clusters && found.size() < count; ++c) {
            const std::uint32_t d = c * clusterSize_;
            // A last cluster that runs past the limit is skipped: with clusters of 8 on 720
            // sectors, cluster 90 would need sectors 720-727.
            if (d + clusterSize_ - 1 > limit || !fullLength(d) || !isClusterFree(c)) continue;
            // The last cluster may be taken in part: 10 sectors in clusters of 8 use 8 and then 2.
            // The rest is not left for other files, since all sectors of a cluster share one map
            // bit.
            for (std::uint32_t k = 0; k < clusterSize_ && found.size() < count; ++k) {
                found.push_back(d + k);
            }
        }
    } else {
        // DOS 2.5 never uses sector 720, though tools leave it free.
        const bool skips720 = variant_ == Dos2Variant::Dos25;
        for (std::uint32_t s = 1; s <= limit && found.size() < count; ++s) {
            if (skips720 && s == dos2MappedSectors) continue;
            if (fullLength(s) && isFree(s)) found.push_back(s);
        }
    }
    if (found.size() < count) throw DiskFullError();
    for (std::uint32_t s : found)
        markUsed(s);
    return found;
}

// The sectors are freed before the flag byte is overwritten, because that byte helps tell a
// directory, freed as a run of 8 sectors, from a file, freed along its chain.
void Dos2Fs::releaseEntry(std::uint8_t* entry) {
    const std::uint32_t first = le16(entry + 3);
    if (isDirectoryEntry(entry)) {
        const std::uint32_t last = std::min(first + 7, maxSector_);
        for (std::uint32_t s = first; s <= last; ++s)
            markFree(s);
    } else {
        for (std::uint32_t s : fileChain(entry).sectors)
            markFree(s);
    }
    entry[0] = flagDeleted;
    updateFreeCounts();
}

// The sector count must fit the contents: one sector too many would make the unsigned
// contents.size() - offset wrap around.
void Dos2Fs::writeChain(const std::vector<std::uint32_t>& sectors, const Bytes& contents,
                        std::uint32_t slot, bool wideLinks) {
    const std::size_t perSector = bytesPerDataSector();
    for (std::size_t j = 0; j < sectors.size(); ++j) {
        const auto bytes = sectorBytes(sectors[j]);
        const std::size_t size = bytes.size();
        std::fill(bytes.begin(), bytes.end(), 0);
        const std::size_t offset = j * perSector;
        const std::size_t copied = std::min(perSector, contents.size() - offset);
        std::copy_n(contents.begin() + static_cast<std::ptrdiff_t>(offset), copied, bytes.begin());
        const std::uint32_t next = j + 1 < sectors.size() ? sectors[j + 1] : 0;
        // With file numbers, slot 5 and next sector 673 (0x2A1) give 5 * 4 + 2 = 22 here and 0xA1
        // in the following byte. Slots up to 63 fit, as 63 * 4 + 3 = 255. A next of 0 ends the
        // chain.
        bytes[size - 3] =
            static_cast<std::uint8_t>(wideLinks ? next >> 8 : slot * 4 + ((next >> 8) & 0x03));
        bytes[size - 2] = static_cast<std::uint8_t>(next & 0xFF);
        bytes[size - 1] = static_cast<std::uint8_t>(copied);
        if (variant_ == Dos2Variant::Dos1) {
            // DOS 1 numbers the sectors before the last modulo 128 and sets the high bit on the
            // last one: 50 bytes there give 0x80 + 50 = 0xB2.
            bytes[size - 1] = static_cast<std::uint8_t>(next != 0 ? j % 128 : 0x80 + copied);
        }
    }
}

// A DOS boot sector that loads DOS.SYS names its first sector: DOS 1 at +16, DOS 2 at +15.
void Dos2Fs::updateBootSector(std::uint32_t firstSector) {
    // A boot sector that matches neither pattern is left unchanged.
    std::uint8_t* boot = sectorBytes(1).data();
    // +1 boot sector count, +2 load address, +6 JMP to the boot continuation
    if (variant_ == Dos2Variant::Dos1 && boot[1] == 1 && boot[2] == 0 && boot[3] == 7) {
        boot[14] = 0xFF;
        putLe16(boot + 16, firstSector);
    } else if (boot[1] == 3 && boot[2] == 0 && boot[3] == 7 && boot[6] == 0x4C) {
        boot[14] = image->sectorSize == 128 ? 1 : 2;
        putLe16(boot + 15, firstSector);
    }
}

void Dos2Fs::doWriteFile(const std::string& dirPath, const std::string& atariName,
                         const Bytes& contents, const fileTime&) {
    requireWritable();
    const std::uint32_t directory = resolveDirectory(dirPath);
    const NameFields name = splitAtariName(atariName);
    const bool isDosSys = name.first == "DOS     " && name.second == "SYS";
    const bool bootChanges = directory == 0 && isDosSys && variant_ != Dos2Variant::LiteDos;

    const SectorOwners owners = ownersForChange(directory);
    if (bootChanges) owners.requireUnsharedSector(1);
    const auto existing = findLiveByName(directory, name);
    if (existing) {
        const std::uint8_t flags = entryAt(directory, *existing)[0];
        if (looksLikeDirectory(flags)) {
            throw AtrError("a directory with this name exists: " + atariName);
        }
        if (flags & flagLocked) throw AtrError("file is locked: " + atariName);
        requireReleasable(owners, directory, *existing);
    }
    // This must precede releaseEntry: the owners were recorded while the old file was live, so
    // afterwards its freed sectors would be marked used again.
    prepareMapChange(owners);
    if (existing) releaseEntry(entryAt(directory, *existing));

    // The slot is chosen before the chain is written, since links with file numbers carry it in
    // every sector.
    const int freeSlot = findFreeSlot(directory);
    if (freeSlot < 0) throw AtrError("directory full");
    const auto slot = static_cast<std::uint32_t>(freeSlot);
    const bool wide = usesWideLinks();
    const std::uint32_t perSector = bytesPerDataSector();
    const auto length = static_cast<std::uint32_t>(contents.size());
    // An empty file still gets one sector, so the entry has a first sector to name. At 125 bytes
    // per sector, 125 bytes need 1 sector and 126 need 2.
    const std::uint32_t count = std::max(1u, (length + perSector - 1) / perSector);
    const std::vector<std::uint32_t> sectors = allocate(count, wide);

    writeChain(sectors, contents, slot, wide);
    std::uint8_t* entry = takeSlot(directory, slot);
    entry[0] = liveFlags(sectors, wide);
    putLe16(entry + 1, static_cast<std::uint32_t>(sectors.size()));  // +1 sector count
    putLe16(entry + 3, sectors.front());                             // +3 first sector
    std::copy_n(name.first.begin(), 8, entry + 5);
    std::copy_n(name.second.begin(), 3, entry + 13);
    updateFreeCounts();
    if (bootChanges) updateBootSector(sectors.front());
}

}  // namespace atr
