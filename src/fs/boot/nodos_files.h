#pragma once
// Reading back the programs of a disk made by our NoDOS builder.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/bytes.h"
#include "image/disk_image.h"

namespace atr {

// One program read back from a NoDOS disk, as an ordinary XEX file.
struct NoDosFile {
    std::string name;
    std::uint32_t firstSector = 0;
    std::uint32_t lastSector = 0;
    bool hadPackedSegments = false;
    Bytes contents;
};

// Where a stream stops being readable: the sector, what is wrong there, and whether it is packed
// data that does not decode.
struct NoDosStreamDamage {
    std::uint32_t sector = 0;
    std::string what;
    bool zx02 = false;
};

// One stream read as far as it goes.
struct NoDosStreamScan {
    NoDosFile file;        // what was read; lastSector: where reading ended
    bool begins = false;   // it starts with FF FF
    bool endMark = false;  // it ends with 00 00 00 00 before the disk does
    std::optional<NoDosStreamDamage> damage;
};

// A program as the menu lists it: its name and the first sector of its stream.
struct NoDosMenuEntry {
    std::string name;
    std::uint32_t firstSector = 0;
};

// The first sector after the loader and, when there is one, the loading picture.
std::uint32_t noDosFirstDataSector(const DiskImage& image);
// One program stream from firstSector; fails with "damaged NoDOS disk..." messages.
NoDosFile readNoDosStream(const DiskImage& image, std::uint32_t firstSector);
// The stream from firstSector as far as it can be read; never fails.
NoDosStreamScan scanNoDosStream(const DiskImage& image, std::uint32_t firstSector);
// The programs the menu in the first stream's contents lists; empty when there is no menu.
std::vector<NoDosMenuEntry> noDosMenuEntries(const Bytes& contents);
// Every program of the disk: PROGRAM.XEX, or INTRO.XEX, MENU.XEX and the menu's programs.
std::vector<NoDosFile> readNoDosFiles(const DiskImage& image);
// The DOS name shown for a NoDOS disk; never fails.
std::string noDosName(const DiskImage& image);

}  // namespace atr
