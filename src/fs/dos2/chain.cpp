// Sector chains. The last three bytes of a data sector of length S are its trailer:
//   S-3  file-number links: bits 7-2 file number (directory slot), bits 1-0 bits 9-8 of the
//        next sector; 16-bit links: bits 15-8 of the next sector
//   S-2  bits 7-0 of the next sector (0 ends the chain)
//   S-1  data bytes in this sector; DOS 1 writes a sequence number in every sector but the
//        last, whose low 7 bits give its count
#include <algorithm>

#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "image/disk_image.h"

namespace atr {

using namespace dos2;

namespace {

constexpr std::uint32_t trailerSize = 3;

}  // namespace

std::uint32_t Dos2Fs::nextSector(std::span<const std::uint8_t> sector, bool wideLinks) const {
    const std::size_t s = sector.size();
    const std::uint32_t high = wideLinks ? sector[s - 3] : (sector[s - 3] & 0x03u);
    return high * 256u + sector[s - 2];
}

ChainWalk Dos2Fs::walkChain(std::uint32_t first, bool wideLinks) const {
    return walk(first, wideLinks, nullptr);
}

ChainWalk Dos2Fs::walk(std::uint32_t first, bool wideLinks, Bytes* contents) const {
    ChainWalk result;
    const std::uint32_t sectorCount = image->sectorCount;
    std::vector<bool> visited(sectorCount + 1, false);
    std::uint32_t s = first;
    // Each sector is visited at most once, so the walk ends within sectorCount steps.
    while (s != 0 && result.sectors.size() <= sectorCount) {
        if (s > sectorCount || visited[s]) {
            result.broken = true;
            break;
        }
        visited[s] = true;
        result.sectors.push_back(s);
        const auto bytes = sectorBytes(s);
        const std::uint32_t dataSize = static_cast<std::uint32_t>(bytes.size()) - trailerSize;
        const std::uint32_t next = nextSector(bytes, wideLinks);
        const std::uint8_t countByte = bytes[bytes.size() - 1];
        std::uint32_t count = std::min<std::uint32_t>(dataSize, countByte);
        if (variant_ == Dos2Variant::Dos1) {
            count = next != 0 ? dataSize : std::min<std::uint32_t>(dataSize, countByte & 0x7Fu);
        }
        result.byteCount += count;
        if (contents) contents->insert(contents->end(), bytes.begin(), bytes.begin() + count);
        s = next;
    }
    return result;
}

Bytes Dos2Fs::readFile(const DirEntry& entry) const {
    if (entry.isDirectory) throw AtrError("is a directory");
    const std::uint8_t flags = entryAt(entry.dirLocation, entry.entryIndex)[0];
    const bool wideLinks = linksOfEntryAreWide(flags);
    // A first pass sizes the result, so large files are not copied while they grow.
    const ChainWalk chain = walkChain(entry.firstSector, wideLinks);
    if (chain.broken && !(flags & flagDeleted)) {
        throw AtrError("damaged sector chain in " + entry.path);
    }
    Bytes contents;
    contents.reserve(chain.byteCount);
    walk(entry.firstSector, wideLinks, &contents);
    return contents;
}

}  // namespace atr
