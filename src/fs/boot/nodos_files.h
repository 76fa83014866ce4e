#pragma once
// Reading back the programs of a disk made by our NoDOS builder.
#include <cstdint>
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

// The first sector after the loader and, when there is one, the loading picture.
std::uint32_t noDosFirstDataSector(const DiskImage& image);
// One program stream from firstSector; fails with "damaged NoDOS disk..." messages.
NoDosFile readNoDosStream(const DiskImage& image, std::uint32_t firstSector);
// Every program of the disk: PROGRAM.XEX, or INTRO.XEX, MENU.XEX and the menu's programs.
std::vector<NoDosFile> readNoDosFiles(const DiskImage& image);
// The DOS name shown for a NoDOS disk; never fails.
std::string noDosName(const DiskImage& image);

}  // namespace atr
