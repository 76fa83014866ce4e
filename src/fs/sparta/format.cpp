// An empty SpartaDOS 2.x/3.x volume (the layout BW-DOS shares): the volume record in sector 1,
// the free bitmap from sector 4, the root directory "MAIN" behind it, and empty subdirectories
// of the root where asked. Each directory takes a map sector and a data sector; everything
// after the last of them is free, but the disk's last sector, which SpartaDOS formatters leave
// in use.
#include <algorithm>
#include <cstring>

#include "fs/sparta/sparta_entry.h"
#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_layout.h"

namespace atr {

using namespace sparta;

namespace {

constexpr const char* rootName = "MAIN";
constexpr std::uint32_t firstBitmapSector = firstAllocatableSector;  // after the boot sectors
constexpr std::uint8_t sectorSize128 = 0x80;
constexpr std::uint8_t doubleSided = 0x80;

std::uint8_t tracksByte(const DiskImage& image) {
    if (image.sectorCount <= 1040) return 40;
    return image.sectorCount <= 1440 ? doubleSided | 40 : doubleSided | 80;
}

// The fields the bitmap is found by, and those that describe the disk.
void writeVolumeRecord(DiskImage& image, std::uint32_t bitmapSectors,
                       const std::string& volumeName) {
    std::uint8_t* boot = image.sector(1).data();
    putLe16(boot + bootTotalCount, image.sectorCount);
    boot[bootBitmapCount] = static_cast<std::uint8_t>(bitmapSectors);
    putLe16(boot + bootFirstBitmap, firstBitmapSector);
    std::memset(boot + bootVolumeName, ' ', 8);
    std::memcpy(boot + bootVolumeName, volumeName.data(),
                std::min<std::size_t>(volumeName.size(), 8));
    boot[bootTracks] = tracksByte(image);
    boot[bootSectorSizeCode] = image.sectorSize == 128 ? sectorSize128 : 0;
    boot[bootVersion] = version2x;
}

// A directory of one map sector and one data sector holding `contents`.
void writeDirectory(SpartaDisk& disk, std::uint32_t map, const Bytes& contents) {
    disk.writeMapChain(map, {map + 1});
    disk.writeDirectory(map, contents);
}

Bytes directoryHeader(std::uint32_t parentMap, const std::string& name) {
    return makeEntry(statusNewDirectory, parentMap, entrySize, nameFields(name), {});
}

}  // namespace

void SpartaFs::format(DiskImage& image, const std::string& volumeName,
                      const std::vector<std::string>& rootDirectories) {
    const std::uint32_t bitmapBytes = image.sectorCount / 8 + 1;
    const std::uint32_t bitmapSectors = (bitmapBytes + image.sectorSize - 1) / image.sectorSize;
    writeVolumeRecord(image, bitmapSectors, volumeName);
    SpartaDisk disk(image);
    const std::uint32_t rootMap = firstBitmapSector + bitmapSectors;
    std::uint32_t next = rootMap + 2;  // the lowest sector not yet used
    Bytes root = directoryHeader(0, rootName);
    for (const std::string& name : rootDirectories) {
        writeDirectory(disk, next, directoryHeader(rootMap, name));
        const Bytes entry = makeEntry(statusNewDirectory, next, 0, nameFields(name), {});
        root.insert(root.end(), entry.begin(), entry.end());
        next += 2;
    }
    writeDirectory(disk, rootMap, root);
    putLe16(image.sector(1).data() + bootRootMap, rootMap);
    for (std::uint32_t s = next; s < image.sectorCount; ++s)
        disk.markFree(s);
    disk.recountFree();
    putLe16(image.sector(1).data() + bootDataSearch, next);
    putLe16(image.sector(1).data() + bootDirectorySearch, next);
}

}  // namespace atr
