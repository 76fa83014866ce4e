// Sector 1, the volume record:
//   +9/+10 root directory's first sector map   +11/+12 total sectors   +13/+14 free sectors
//   +15 bitmap sectors   +16/+17 first bitmap sector   +18/+19, +20/+21 where the data and the
//   directory allocation searches begin   +22 volume name (8)   +30 tracks   +31 sector size
//   ($80: 128 bytes, 0: 256)   +32 file-system version ($20: SpartaDOS 2.x/3.x)
//   +38 sequence number   +39 random number   +40/+41 the DOS file's sector map (0: none).
// A sector map: +0/+2 next and previous map sector, +4 the data sectors. A directory is a file
// of 23-byte entries whose first entry is its header.
#include "templates/format_sparta.h"

#include <algorithm>
#include <cstring>

#include "fs/names.h"

namespace atr {

namespace {

constexpr std::uint32_t firstBitmapSector = 4;
constexpr std::uint8_t version2x = 0x20;
constexpr std::size_t entrySize = 23;
constexpr std::uint8_t directoryStatus = 0x28;  // in use, subdirectory
constexpr const char* rootName = "MAIN";

std::uint8_t tracksByte(const DiskImage& image) {
    if (image.sectorCount <= 1040) return 40;
    return image.sectorCount <= 1440 ? 0x80 | 40 : 0x80 | 80;  // bit 7: double-sided
}

class SpartaFormatter {
public:
    explicit SpartaFormatter(DiskImage& image) : image_(image) {
        const std::uint32_t bitmapBytes = image.sectorCount / 8 + 1;
        bitmapSectors_ = (bitmapBytes + image.sectorSize - 1) / image.sectorSize;
        next_ = firstBitmapSector + bitmapSectors_;
    }

    void format(const std::string& volumeName, const std::vector<std::string>& rootDirectories) {
        const std::uint32_t rootMap = next_;
        const std::uint32_t rootData = next_ + 1;
        next_ += 2;
        Bytes root = directoryHeader(0, rootName);
        for (const std::string& name : rootDirectories) {
            const std::uint32_t map = next_;
            writeDirectory(map, map + 1, directoryHeader(rootMap, name));
            next_ += 2;
            Bytes entry = directoryHeader(map, name);
            putLe24(entry.data() + 3, 0);  // in its parent a directory has no size
            root.insert(root.end(), entry.begin(), entry.end());
        }
        writeDirectory(rootMap, rootData, root);
        writeBitmap();
        writeVolumeRecord(rootMap, volumeName);
    }

private:
    Bytes directoryHeader(std::uint32_t parentMap, const std::string& name) const {
        Bytes entry(entrySize, 0);
        entry[0] = directoryStatus;
        putLe16(entry.data() + 1, parentMap);
        putLe24(entry.data() + 3, entrySize);
        const auto [name8, ext3] = splitAtariName(name);
        std::memcpy(entry.data() + 6, name8.data(), 8);
        std::memcpy(entry.data() + 14, ext3.data(), 3);
        return entry;
    }

    void writeDirectory(std::uint32_t map, std::uint32_t data, Bytes contents) {
        putLe24(contents.data() + 3, static_cast<std::uint32_t>(contents.size()));
        putLe16(image_.sector(map).data() + 4, data);
        const auto target = image_.sector(data);
        std::copy_n(contents.begin(), std::min<std::size_t>(contents.size(), target.size()),
                    target.begin());
    }

    // Everything from `next_` on is free but the last sector, which SpartaDOS formatters leave in
    // use; sector 0 and the sectors before are in use.
    void writeBitmap() {
        for (std::uint32_t s = next_; s < image_.sectorCount; ++s) {
            const std::uint32_t byte = s / 8;
            image_.sector(firstBitmapSector + byte / image_.sectorSize)[byte % image_.sectorSize] |=
                static_cast<std::uint8_t>(0x80 >> (s % 8));
        }
    }

    void writeVolumeRecord(std::uint32_t rootMap, const std::string& volumeName) {
        std::uint8_t* boot = image_.sector(1).data();
        putLe16(boot + 9, rootMap);
        putLe16(boot + 11, image_.sectorCount);
        putLe16(boot + 13, image_.sectorCount - next_);
        boot[15] = static_cast<std::uint8_t>(bitmapSectors_);
        putLe16(boot + 16, firstBitmapSector);
        putLe16(boot + 18, next_);
        putLe16(boot + 20, next_);
        std::memset(boot + 22, ' ', 8);
        std::memcpy(boot + 22, volumeName.data(), std::min<std::size_t>(volumeName.size(), 8));
        boot[30] = tracksByte(image_);
        boot[31] = image_.sectorSize == 128 ? 0x80 : 0x00;
        boot[32] = version2x;
    }

    DiskImage& image_;
    std::uint32_t bitmapSectors_ = 0;
    std::uint32_t next_ = 0;  // the lowest sector not yet used
};

}  // namespace

void formatSparta(DiskImage& image, const std::string& volumeName,
                  const std::vector<std::string>& rootDirectories) {
    SpartaFormatter(image).format(volumeName, rootDirectories);
}

}  // namespace atr
