#pragma once
// SpartaFs: SpartaDOS 1.1 (read only), 2.x/3.x (also BW-DOS) and X disks, with subdirectories,
// byte-exact sizes, dates and a free-sector bitmap.
#include <cstdint>
#include <string>
#include <vector>

#include "fs/directory_loops.h"
#include "fs/file_system.h"
#include "fs/sector_owners.h"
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

    // Who owns each sector: the boot sectors, the bitmap, every directory and every live file;
    // sectors used twice are conflicts (sparta_ownership.cpp).
    SectorOwners sectorOwners() const;
    // The same, with the directory entries that lead back to an ancestor.
    OwnerRecord ownerRecord() const;
    // The owners against the bitmap and the free count (sparta_consistency.cpp).
    std::vector<Finding> checkConsistency() const override;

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
    std::vector<std::string> doRepair() override;  // sparta_consistency.cpp

    struct ListingWalk;
    struct OwnerWalk;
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
    // The owners of every sector, for a change of the directory with this first map: refused
    // when a sector of the directory is shared, and for a change that allocates, when some
    // directory cannot be read, as the owners of its files are not known then.
    SectorOwners ownersForChange(std::uint32_t directoryMap, bool allocates) const;
    // The refusals of a delete: not live, locked, a directory with live entries, or a sector of
    // the entry shared with something else.
    void requireDeletable(const Located& entry, const SectorOwners& owners) const;
    // Frees the entry's maps and data and marks it deleted; requireDeletable comes first.
    void deleteAt(Located& entry);
    bool hasLiveEntries(std::uint32_t directoryMap) const;
    std::uint32_t storeContents(const Bytes& contents);
    void updateDosFilePointer(bool replacedDosFile, std::uint32_t directoryMap,
                              const std::string& fields, std::uint32_t newMap);
    void purgeDeletedEntries(std::uint32_t directoryMap);
    // sparta_ownership.cpp: refuses when the bitmap or the free count in sector 1 shares a
    // sector with anything, and marks used every sector that something owns but the bitmap
    // calls free.
    void prepareBitmapChange(const SectorOwners& owners);
    FreeMapView freeMapView() const;  // sparta_consistency.cpp
    void addSizeFindings(std::vector<Finding>& findings) const;
    // sparta_entry_check.cpp: names, dates and directory lengths.
    struct ReadDirectories;
    ReadDirectories readDirectories(const std::vector<DirEntry>& entries) const;
    void addEntryFindings(std::vector<Finding>& findings) const;
    std::vector<std::string> repairDirectoryLengths(const SectorOwners& owners);

    sparta::SpartaDisk disk_;
};

}  // namespace atr
