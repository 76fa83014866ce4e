#pragma once
#include <cstdint>
#include <string>

#include "fs/file_time.h"

namespace atr {

// One listing record. Engines find the entry again through dirLocation and entryIndex, so a
// record is only valid for the image it was listed from.
struct DirEntry {
    std::string fileName;  // display form, see displayName()
    std::string path;      // full in-image path, levels joined by "\"
    bool isDirectory = false;
    bool isDeleted = false;
    bool isLocked = false;
    bool isHidden = false;
    bool isArchived = false;
    std::uint32_t size = 0;
    std::uint32_t sectorCount = 0;
    std::uint32_t firstSector = 0;
    fileTime time;  // year 0: no date
    std::int32_t autorunSlot = -1;
    bool isDamaged = false;
    std::uint32_t dirLocation = 0;
    std::uint32_t entryIndex = 0;
};

}  // namespace atr
