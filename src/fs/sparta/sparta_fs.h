#pragma once
// SpartaFs: SpartaDOS 1.1 (read only), 2.x/3.x (also BW-DOS) and X disks, with subdirectories,
// byte-exact sizes, dates and a free-sector bitmap.
#include <cstdint>
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "fs/sparta/sparta_disk.h"

namespace atr {

class SpartaFs : public FileSystem {
public:
    explicit SpartaFs(DiskImage& diskImage);

    std::string dosName() const override;
    bool hasSubdirectories() const override { return true; }
    bool hasTimestamps() const override { return true; }
    // Changes are refused on SpartaDOS 1.1 disks (which still answer false here) and on disks of
    // 512-byte sectors, which are only read.
    bool isReadOnly() const override { return disk_.sectorSize() == 512; }
    std::string volumeName() const override { return disk_.volumeName(); }
    std::vector<DirEntry> listDirectory(bool includeDeleted) const override;
    Bytes readFile(const DirEntry& entry) const override;
    std::uint32_t freeSectors() const override { return disk_.storedFreeCount(); }
    std::uint32_t bytesPerDataSector() const override { return disk_.sectorSize(); }

    // Writes an empty SpartaDOS 2.x/3.x volume into a zeroed image whose boot sectors are in
    // place, with empty directories of these names in its root.
    static void format(DiskImage& image, const std::string& volumeName,
                       const std::vector<std::string>& rootDirectories);  // format.cpp

    // One text for each directory whose header claims more bytes than its sector map holds.
    std::vector<std::string> shortDirectoryWarnings() const;

private:
    void doWriteFile(const std::string& dirPath, const std::string& atariName,
                     const Bytes& contents, const fileTime& time) override;
    void doDeleteFile(const DirEntry& entry) override;
    void doUndeleteFile(const DirEntry& entry) override;
    void doRenameFile(const DirEntry& entry, const std::string& atariName) override;
    void doMakeDirectory(const std::string& dirPath, const std::string& atariName,
                         const fileTime& time) override;
    void doClearFreeSpace() override;

    struct ListingWalk;
    // One entry of a directory, found again from a listing record.
    struct Located {
        std::uint32_t directoryMap;
        std::uint32_t index;
        Bytes directory;
        std::uint8_t& status() { return directory[sparta::entryOffset(index)]; }
    };

    void listLevel(ListingWalk& walk, std::uint32_t directoryMap, const std::string& prefix,
                   int level) const;
    DirEntry describeEntry(const Bytes& directory, std::uint32_t index, std::uint32_t directoryMap,
                           const std::string& prefix) const;
    // The first map sector of the directory with this full path ("" is the root).
    std::uint32_t findDirectory(const std::string& dirPath) const;
    Located locate(const DirEntry& entry) const;
    void refuseReadOnlyDisk() const;
    void deleteAt(Located& entry);
    bool hasLiveEntries(std::uint32_t directoryMap) const;
    std::uint32_t storeContents(const Bytes& contents);
    void updateDosFilePointer(bool replacedDosFile, std::uint32_t directoryMap,
                              const std::string& fields, std::uint32_t newMap);
    void purgeDeletedEntries(std::uint32_t directoryMap);
    void markOwnedSectorsUsed();

    sparta::SpartaDisk disk_;
};

}  // namespace atr
