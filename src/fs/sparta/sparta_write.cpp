// Adding files and directories.
#include "fs/sparta/sparta_entry.h"
#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_layout.h"

namespace atr {

using namespace sparta;

namespace {

// Sizes are 24-bit fields.
constexpr std::size_t maxFileSize = 0xFFFFFF;
// Free sectors a new file needs beyond its own: room for the directory to grow.
constexpr std::uint32_t directoryGrowthReserve = 2;
// makeDirectory wants this many free sectors, though it takes only two.
constexpr std::uint32_t newDirectoryMinimumFree = 4;

std::uint32_t ceilDiv(std::size_t value, std::uint32_t divisor) {
    return static_cast<std::uint32_t>((value + divisor - 1) / divisor);
}

// A directory that would grow past the readable length would be lost.
void requireRoomForEntry(const Bytes& directory) {
    if (newEntryOffset(directory) + entrySize > maxDirectoryLength) {
        throw AtrError("directory full");
    }
}

}  // namespace

void SpartaFs::doWriteFile(const std::string& dirPath, const std::string& atariName,
                           const Bytes& contents, const fileTime& time) {
    refuseReadOnlyDisk();
    const std::uint32_t directoryMap = findDirectory(dirPath);
    const std::string fields = nameFields(atariName);
    Located old{directoryMap, 0, disk_.readWritableDirectory(directoryMap)};
    if (const auto index = findLiveEntry(old.directory, fields)) {
        old.index = *index;
        if (old.status() & statusDirectory) {
            throw AtrError("a directory with this name exists: " + atariName);
        }
        if (old.status() & statusLocked) throw AtrError("file is locked: " + atariName);
    }
    requireRoomForEntry(old.directory);
    if (contents.size() > maxFileSize) throw AtrError("file too large");
    markOwnedSectorsUsed();
    bool replacedDosFile = false;
    if (old.index != 0) {
        const std::uint8_t* raw = old.directory.data() + entryOffset(old.index);
        replacedDosFile = disk_.dosFileMap() == le16(raw + entryFirstMap);
        deleteAt(old);
    }

    const std::uint32_t firstMap = storeContents(contents);
    disk_.addEntry(directoryMap,
                   makeEntry(statusNewFile, firstMap, static_cast<std::uint32_t>(contents.size()),
                             fields, time));
    disk_.recountFree();
    updateDosFilePointer(replacedDosFile, directoryMap, fields, firstMap);
}

// Allocates the maps (lowest free sectors) and then the data sectors of new contents, writes
// both and returns the first map sector.
std::uint32_t SpartaFs::storeContents(const Bytes& contents) {
    const std::uint32_t dataCount = ceilDiv(contents.size(), disk_.sectorSize());
    const std::uint32_t mapCount = std::max(1u, ceilDiv(dataCount, disk_.entriesPerMap()));
    if (disk_.storedFreeCount() < dataCount + mapCount + directoryGrowthReserve) {
        throw DiskFullError();
    }
    const SectorList sectors = disk_.allocate(mapCount + dataCount);
    const SectorList maps(sectors.begin(), sectors.begin() + mapCount);
    const SectorList data(sectors.begin() + mapCount, sectors.end());
    for (std::uint32_t i = 0; i < mapCount; ++i) {
        disk_.zeroSector(maps[i]);
        putLe16(image->sector(maps[i]).data() + mapNext, i + 1 < mapCount ? maps[i + 1] : 0);
    }
    disk_.writeMapChain(maps.front(), data);
    for (std::uint32_t i = 0; i < dataCount; ++i) {
        disk_.fillSector(data[i], contents, std::size_t{i} * disk_.sectorSize());
    }
    return maps.front();
}

// The boot sectors load the file the DOS-file field names: keep it on the replaced DOS file,
// and let the first *.DOS written to the root of a disk without one take the place.
void SpartaFs::updateDosFilePointer(bool replacedDosFile, std::uint32_t directoryMap,
                                    const std::string& fields, std::uint32_t newMap) {
    if (replacedDosFile) {
        disk_.setDosFileMap(newMap);
        return;
    }
    if (directoryMap != disk_.rootMap() || fields.compare(8, 3, "DOS") != 0) return;
    const std::uint32_t current = disk_.dosFileMap();
    for (const DirEntry& entry : listDirectory(false)) {
        if (!entry.isDirectory && entry.firstSector == current) return;
    }
    disk_.setDosFileMap(newMap);
}

void SpartaFs::doMakeDirectory(const std::string& dirPath, const std::string& atariName,
                               const fileTime& time) {
    refuseReadOnlyDisk();
    const std::uint32_t parentMap = findDirectory(dirPath);
    const std::string fields = nameFields(atariName);
    const Bytes parent = disk_.readWritableDirectory(parentMap);
    if (const auto index = findLiveEntry(parent, fields)) {
        if (parent[entryOffset(*index) + entryStatus] & statusDirectory) return;
        throw AtrError("a file with this name exists: " + atariName);
    }
    requireRoomForEntry(parent);
    markOwnedSectorsUsed();
    if (disk_.storedFreeCount() < newDirectoryMinimumFree) throw DiskFullError();
    const SectorList sectors = disk_.allocate(2);
    const std::uint32_t map = sectors[0];
    const std::uint32_t data = sectors[1];
    disk_.zeroSector(map);
    disk_.writeMapChain(map, {data});
    const Bytes header = makeEntry(statusNewDirectory, parentMap, entrySize, fields, time);
    disk_.fillSector(data, header, 0);
    disk_.addEntry(parentMap, makeEntry(statusNewDirectory, map, 0, fields, time));
    disk_.recountFree();
}

}  // namespace atr
