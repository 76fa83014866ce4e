#pragma once
// SpartaBuilder makes SpartaDOS test disks in code, independently of the engine.
//
//   SpartaBuilder disk(256, 1440);                  // sector size, sector count, version 0x20
//   disk.volumeName("GAMES");
//   disk.addDirectory("TOOLS", {1994, 3, 7, 9, 5, 0});
//   disk.addFile("TOOLS\\EDIT.COM", bytes, {1994, 3, 7, 9, 5, 0});
//   disk.addFile("OLD.TXT", bytes, {}, 0x10);          // deleted: its sectors stay free
//   disk.sector(disk.mapSectors("TOOLS\\EDIT.COM")[0])[0] = 0xFF;   // crafted damage
//   DiskImage& image = disk.image();  Bytes atr = disk.atrBytes();
//
// The disk is formatted like a real one: sectors 1-3 boot, the bitmap from sector 4, then the
// root directory's map and data sector (on 720 x 128: bitmap 4, root map 5, root data 6, first
// free sector 7). Files and directories take the lowest free sectors, maps before data; names are
// stored as given. The boot sector's free count is kept up to date after every call. The builder
// keeps its own record of what it added: build the disk first, then hand image() to an engine;
// changes an engine makes are not known to mapSectors, dataSectors or patchEntry.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fs/file_time.h"
#include "image/bytes.h"
#include "image/disk_image.h"

namespace atr::test {

class SpartaBuilder {
public:
    // sectorSize 128, 256 or 512 (SpartaDOS X only), sectorCount up to 65535; version 0x11,
    // 0x20 or 0x21.
    explicit SpartaBuilder(std::uint16_t sectorSize = 128, std::uint32_t sectorCount = 720,
                           std::uint8_t version = 0x20);

    void volumeName(const std::string& name);
    // path is "NAME.EXT" in the root or "DIR\\SUB\\NAME.EXT" below a directory added before.
    // time: year 0 gives no date (bytes 17-22 zero). status: 0x08 live, 0x09 locked, 0x0A
    // hidden, 0x10 deleted (its sectors are left free, and later additions of this builder do
    // not take them, so it stays undeletable), 0x18 ... holes: data-sector positions
    // written as 0 in the map (the file's bytes there should be zeros). Returns the first map.
    std::uint32_t addFile(const std::string& path, const Bytes& contents, const fileTime& time = {},
                          std::uint8_t status = 0x08, const std::vector<std::size_t>& holes = {});
    // Returns the directory's first map sector.
    std::uint32_t addDirectory(const std::string& path, const fileTime& time = {});
    // Boot sector +40: the file that the boot code loads.
    void setDosFile(std::uint32_t firstMap);

    DiskImage& image() { return image_; }
    std::span<std::uint8_t> sector(std::uint32_t n) { return image_.sector(n); }
    Bytes atrBytes() const { return image_.toBytes(); }
    std::uint32_t rootMap() const { return nodes_.at("").maps.front(); }
    std::uint32_t freeSectors() const;
    // The sectors of a file or directory added before ("" is the root).
    const std::vector<std::uint32_t>& mapSectors(const std::string& path) const;
    const std::vector<std::uint32_t>& dataSectors(const std::string& path) const;
    // Overwrites bytes of an entry inside its directory (offset 0 is the status byte) and writes
    // the directory back, e.g. patchEntry("A.COM", 17, {0, 13}) for day 0, month 13.
    void patchEntry(const std::string& path, std::size_t offset, const Bytes& bytes);
    // Marks sector n used or free in the bitmap and recounts the free sectors.
    void setFree(std::uint32_t n, bool free);

private:
    struct Node {
        std::vector<std::uint32_t> maps;
        std::vector<std::uint32_t> data;
        Bytes directory;              // directories only: header and entries
        std::string parent;           // key of the parent directory
        std::size_t entryOffset = 0;  // offset of the entry in the parent's bytes
    };

    std::uint32_t allocate();
    void writeMaps(Node& node);
    void writeDirectory(Node& node, std::size_t changedFrom = 0);
    std::uint32_t addEntry(const std::string& path, Bytes entry, Node node);
    void setBit(std::uint32_t n, bool free);
    void recountFree();

    DiskImage image_;
    std::uint32_t sectorSize_;
    std::uint32_t sectorCount_;
    std::map<std::string, Node> nodes_;  // by upper-cased path; "" is the root
    std::vector<bool> keptForDeleted_;  // by sector: free sectors of deleted files, never allocated
    std::uint32_t searchFrom_ = 0;      // allocation starts here
};

}  // namespace atr::test
