#pragma once
// Builds DOS 2 family test volumes in code, apart from the engine: a formatted empty disk of a
// variant and geometry, files written as real sector chains in the lowest free sectors, MyDOS
// directories, deleted entries, and raw access to sectors and entries for crafting damage.
//
//   Dos2Builder disk(Dos2Variant::MyDos);
//   disk.addDirectory("GAMES");
//   disk.addFile("GAMES\\PAC.COM", bytes);
//   disk.entry("GAMES\\PAC.COM")[0] |= 0x20;   // lock it
//   auto fs = disk.open();                      // a Dos2Fs on disk.image()
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fs/dos2/dos2_fs.h"
#include "image/disk_image.h"

namespace atr::test {

class Dos2Builder {
public:
    // A formatted, empty volume. sectorCount 0 means 720 (1040 for Dos25); clusterSize is read
    // for LiteDos only (1, 2, 4, ..., 64). Boot sector 1 holds a DOS 2 style header (+1 sector
    // count, +2 load address $0700, +6 JMP) and "M" at +0 for MyDos. An UnknownVtoc volume is a
    // DOS 2 volume with VTOC byte 0 cleared; it is detected as such once it holds a file.
    explicit Dos2Builder(Dos2Variant variant, std::uint16_t sectorSize = 128,
                         std::uint32_t sectorCount = 0, std::uint32_t clusterSize = 1);

    struct FileOptions {
        // Directory flags; 0 means the usual: 0x40 for Dos1, else 0x42, with 0x04 (16-bit
        // links) on MyDos and LiteDos volumes of more than 1023 sectors. Bit 0x04 chooses the
        // link format of the chain.
        std::uint8_t flags = 0;
        // The chain's sectors in order; empty means the lowest free sectors.
        std::vector<std::uint32_t> sectors;
    };

    // Adds a file at the first free slot; path is "NAME.EXT" or "DIR\\SUB\\NAME.EXT" below
    // directories made by addDirectory. Returns the slot.
    std::uint32_t addFile(const std::string& path, const Bytes& contents,
                          const FileOptions& options);
    std::uint32_t addFile(const std::string& path, const Bytes& contents) {
        return addFile(path, contents, FileOptions{});
    }
    // A MyDOS directory (flag 0x10) in the lowest 8 free contiguous sectors from sector 4;
    // returns its first sector.
    std::uint32_t addDirectory(const std::string& path);
    // Marks the entry deleted (flag 0x80) and frees its sectors, as DOS does.
    void deleteEntry(const std::string& path);

    // Raw access for crafting damage; the free counters are not touched.
    std::span<std::uint8_t> sector(std::uint32_t n) { return image_.sector(n); }
    std::uint8_t* entry(const std::string& path);  // its 16 directory bytes
    const std::vector<std::uint32_t>& sectorsOf(const std::string& path) const;
    std::uint32_t directorySector(const std::string& dirPath) const;  // 0 for the root ("")

    Dos2Variant variant() const { return variant_; }
    DiskImage& image() { return image_; }
    Bytes atrBytes() const { return image_.toBytes(); }
    // An engine of the builder's variant on image(), without the factory.
    std::unique_ptr<Dos2Fs> open() { return std::make_unique<Dos2Fs>(image_, variant_); }

private:
    struct Record {
        std::uint32_t directory = 0;
        std::uint32_t slot = 0;
        bool isDirectory = false;
        std::vector<std::uint32_t> sectors;
    };

    void format();
    std::vector<std::uint32_t> reservedSectors() const;
    std::vector<std::uint32_t> takeFreeSectors(std::uint32_t count, bool wideLinks);
    std::uint32_t freeSlot(std::uint32_t directory);
    std::uint8_t* slotBytes(std::uint32_t directory, std::uint32_t slot);
    void writeEntry(std::uint8_t* entry, std::uint8_t flags, std::uint32_t count,
                    std::uint32_t first, const std::string& name);
    std::pair<std::uint32_t, std::string> parentOf(const std::string& path) const;
    const Record& record(const std::string& path) const;

    Dos2Variant variant_;
    std::uint32_t clusterSize_;
    DiskImage image_;
    std::map<std::string, Record> records_;
};

}  // namespace atr::test
