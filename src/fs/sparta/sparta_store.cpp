// Writing sector maps and directories back to the disk.
#include <algorithm>

#include "fs/atr_error.h"
#include "fs/sparta/sparta_disk.h"
#include "fs/sparta/sparta_layout.h"

namespace atr::sparta {

namespace {

// Writes sector maps and directory contents into the image. addEntry appends to a directory's
// bytes and passes them to writeDirectory, which allocates sectors for holes and growth, calls
// writeMapChain only if the sector list changed, and copies the bytes out through fillSector.
// Updating the free count with recountFree is left to callers such as doWriteFile.
std::size_t ceilDiv(std::size_t value, std::size_t divisor) {
    return (value + divisor - 1) / divisor;
}

}  // namespace

void SpartaDisk::zeroSector(std::uint32_t n) {
    const auto bytes = image_->sector(n);
    std::fill(bytes.begin(), bytes.end(), 0);
}

void SpartaDisk::fillSector(std::uint32_t n, const Bytes& source, std::size_t offset) {
    zeroSector(n);
    // This also keeps the subtraction below from wrapping. With 300 bytes and 128-byte sectors,
    // offset 256 copies 44 bytes and the other 84 stay zero.
    if (offset >= source.size()) return;
    const auto bytes = image_->sector(n);
    const std::size_t count =
        std::min({bytes.size(), std::size_t{sectorSize_}, source.size() - offset});
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), count, bytes.begin());
}

void SpartaDisk::writeMapChain(std::uint32_t firstMap, const SectorList& data) {
    const std::size_t perMap = entriesPerMap();
    // Even empty data keeps one map, so firstMap stays valid. With 62 entries per map, 100 data
    // sectors need 2 maps.
    const std::size_t needed = std::max<std::size_t>(1, ceilDiv(data.size(), perMap));
    // The old links must be read before the loop below zeroes them.
    SectorList chain = mapChain(firstMap);
    // A chain reaching into the boot sectors is damage; rewriting it would overwrite them.
    if (chain.empty() || std::any_of(chain.begin(), chain.end(),
                                     [](std::uint32_t m) { return m < firstAllocatableSector; })) {
        throw AtrError("damaged sector map");
    }
    while (chain.size() < needed)
        chain.push_back(allocate(1).front());
    for (std::size_t i = 0; i < needed; ++i) {
        zeroSector(chain[i]);
        std::uint8_t* map = image_->sector(chain[i]).data();
        putLe16(map + mapNext, i + 1 < needed ? chain[i + 1] : 0);
        putLe16(map + mapPrevious, i > 0 ? chain[i - 1] : 0);
        // With 62 entries per map and 100 sectors, the second map takes data[62] to data[99]; its
        // remaining entries stay 0.
        const std::size_t end = std::min(data.size(), (i + 1) * perMap);
        for (std::size_t j = i * perMap; j < end; ++j) {
            putLe16(map + mapFirstEntry + 2 * (j - i * perMap), data[j]);
        }
    }
    for (std::size_t i = needed; i < chain.size(); ++i)
        markFree(chain[i]);
}

void SpartaDisk::writeDirectory(std::uint32_t firstMap, Bytes directory) {
    putLe24(directory.data() + entrySize24, static_cast<std::uint32_t>(directory.size()));
    const std::size_t needed = ceilDiv(directory.size(), sectorSize_);
    SectorList data = dataSectors(firstMap);
    // Added places start as 0, so the loop treats growth and existing holes alike. The list is
    // never shortened, so surplus sectors stay with the directory.
    if (data.size() < needed) data.resize(needed, 0);
    bool grown = false;
    for (std::size_t i = 0; i < needed; ++i) {
        if (data[i] != 0) continue;
        data[i] = allocate(1).front();
        grown = true;
    }
    if (grown) writeMapChain(firstMap, data);
    for (std::size_t i = 0; i < needed; ++i)
        fillSector(data[i], directory, i * sectorSize_);
}

void SpartaDisk::addEntry(std::uint32_t directoryMap, const Bytes& entry) {
    Bytes directory = readDirectory(directoryMap);
    // Cuts off whatever follows the point where the new entry belongs, so that it becomes the last
    // one.
    directory.resize(newEntryOffset(directory));
    directory.insert(directory.end(), entry.begin(), entry.end());
    // Checked before anything is written. The header and 2848 entries take 65527 bytes and fit;
    // one more makes 65550 and throws.
    if (directory.size() > maxDirectoryLength) throw AtrError("directory full");
    writeDirectory(directoryMap, std::move(directory));
}

}  // namespace atr::sparta
