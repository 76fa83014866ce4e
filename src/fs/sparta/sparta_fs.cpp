/*
 * Connects the general file system interface to SpartaDisk, which does the sector work. Paths are
 * resolved by searching a full listing, and a listing record is turned back into a directory slot
 * by locate.
 */
#include "fs/sparta/sparta_fs.h"

#include "fs/names.h"
#include "fs/sparta/sparta_layout.h"

namespace atr {

using namespace sparta;

SpartaFs::SpartaFs(DiskImage& diskImage) : FileSystem(diskImage), disk_(diskImage) {}

std::string SpartaFs::dosName() const {
    // Any version byte other than the two named ones counts as SpartaDOS X.
    switch (disk_.version()) {
        case version11:
            return "SpartaDOS 1.1 file system";
        case version2x:
            return "SpartaDOS 2.x/3.x file system";
        default:
            return "SpartaDOS X file system";
    }
}

Bytes SpartaFs::readFile(const DirEntry& entry) const {
    if (entry.isDirectory) throw AtrError("is a directory");
    return disk_.readData(entry.firstSector, entry.size);
}

void SpartaFs::refuseReadOnlyDisk() const {
    if (disk_.version() == version11) throw AtrError("SpartaDOS 1.1 disks are read-only");
    if (disk_.sectorSize() == 512) {
        throw AtrError("SpartaDOS disks with 512-byte sectors are read-only");
    }
}

std::uint32_t SpartaFs::findDirectory(const std::string& dirPath) const {
    // The root has no entry in a parent, so its map comes from the boot sector.
    if (dirPath.empty()) return disk_.rootMap();
    const std::string wanted = upperCase(dirPath);
    // Deleted entries are left out, and both paths are upper-cased, so case does not matter.
    for (const DirEntry& entry : listDirectory(false)) {
        if (entry.isDirectory && upperCase(entry.path) == wanted) return entry.firstSector;
    }
    throw AtrError("directory not found: " + dirPath);
}

SpartaFs::Located SpartaFs::locate(const DirEntry& entry) const {
    // Rereads the directory and throws if it could not be rewritten. Located holds its own buffer,
    // so a changed status reaches the disk only when that is written back.
    Located located{entry.dirLocation, entry.entryIndex,
                    disk_.readWritableDirectory(entry.dirLocation)};
    // A record from another image or an older listing may point past the directory's end.
    if (entry.entryIndex == 0 || entryOffset(entry.entryIndex + 1) > located.directory.size()) {
        // Index 0 is the header, and the whole slot must fit: index 3 needs 4 * 23 = 92 bytes.
        throw AtrError("directory entry not found");
    }
    return located;
}

}  // namespace atr
