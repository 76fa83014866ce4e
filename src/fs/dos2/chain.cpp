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

// Most chains never pass a sector twice. They are walked once, with Brent's check for a loop
// (a sector saved at every power of two steps, compared with those after it), which needs no
// table of every sector; a chain found to loop is walked again with one, to stop where the
// loop starts.
ChainWalk Dos2Fs::walk(std::uint32_t first, bool wideLinks, Bytes* contents,
                       const std::vector<bool>* stopAt) const {
    const std::size_t contentsBefore = contents ? contents->size() : 0;
    ChainWalk result;
    if (walkOnce(first, wideLinks, contents, stopAt, nullptr, result)) return result;
    if (contents) contents->resize(contentsBefore);
    std::vector<bool> visited(image->sectorCount + 1, false);
    result = {};
    walkOnce(first, wideLinks, contents, stopAt, &visited, result);
    return result;
}

bool Dos2Fs::walkOnce(std::uint32_t first, bool wideLinks, Bytes* contents,
                      const std::vector<bool>* stopAt, std::vector<bool>* visited,
                      ChainWalk& result) const {
    const std::uint32_t sectorCount = image->sectorCount;
    std::uint32_t saved = 0;  // never a sector of the chain until the first step
    std::uint32_t power = 1;
    std::uint32_t sinceSaved = 0;
    std::uint32_t s = first;
    // Each sector is visited at most once, so the walk ends within sectorCount steps.
    while (s != 0 && result.sectors.size() <= sectorCount) {
        if (!visited && s == saved) return false;
        if (s > sectorCount || (visited && (*visited)[s]) || (stopAt && (*stopAt)[s])) {
            result.broken = true;
            result.leftDisk = s > sectorCount;
            break;
        }
        if (visited) (*visited)[s] = true;
        result.sectors.push_back(s);
        if (!visited && ++sinceSaved == power) {
            saved = s;
            power *= 2;
            sinceSaved = 0;
        }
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
    // More steps than sectors can only be a loop that the check has not met yet.
    return visited || s == 0 || result.broken;
}

// One peer writes file-number links under the 16-bit flag. Read as 16-bit links, a file number
// above 0 puts the next sector beyond 1023, off any disk smaller than that.
bool Dos2Fs::chainLinksAreWide(std::uint32_t first, bool wideGuess) const {
    if (!wideGuess || image->sectorCount >= wideLinkVolumeFrom) return wideGuess;
    if (!walk(first, true, nullptr).leftDisk) return true;
    return walk(first, false, nullptr).broken;
}

ChainWalk Dos2Fs::fileChain(const std::uint8_t* entry, Bytes* contents) const {
    const std::uint32_t first = le16(entry + 3);
    const bool wide = chainLinksAreWide(first, linksOfEntryAreWide(entry[0]));
    if (!isLeftOpen(entry[0])) return walk(first, wide, contents);
    const std::vector<bool> others = closedOwners();
    return walk(first, wide, contents, &others);
}

Bytes Dos2Fs::readFile(const DirEntry& entry) const {
    if (entry.isDirectory) throw AtrError("is a directory");
    const std::uint8_t* raw = entryAt(entry.dirLocation, entry.entryIndex);
    // A first pass sizes the result, so large files are not copied while they grow.
    const ChainWalk chain = fileChain(raw);
    if (chain.broken && !(raw[0] & flagDeleted)) {
        throw AtrError("damaged sector chain in " + entry.path);
    }
    Bytes contents;
    contents.reserve(chain.byteCount);
    fileChain(raw, &contents);
    return contents;
}

}  // namespace atr
