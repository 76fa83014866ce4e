#pragma once
// A consistency checker and a plain reader for SpartaDOS disks, written apart from the engine so
// that each catches the other's faults.
//
//   EXPECT_EQ(checkSpartaDisk(image), std::vector<std::string>{});
//
// The checker walks the whole tree from the root (entries in use) and reports, one
// text each: map chains that leave the disk, loop or have wrong back links; unreadable
// directories (a header length beyond what the map holds is reported, and the entries are read
// up to their end mark in what it holds), subdirectory headers that do not name their parent,
// duplicate live names; files
// whose size does not match their data sectors; sectors owned twice (boot sectors and bitmap
// included); owned sectors marked free and unowned sectors marked used (except the last sector,
// which SpartaDOS formatters leave used); and a free count at
// boot-sector offset 13 that differs from the bitmap's. An empty list means consistent.
#include <cstdint>
#include <string>
#include <vector>

#include "image/bytes.h"
#include "image/disk_image.h"

namespace atr::test {

std::vector<std::string> checkSpartaDisk(const DiskImage& image);

struct SpartaFileRecord {
    std::string path;  // levels joined by "\", names as displayName gives them
    bool isDirectory = false;
    std::uint32_t size = 0;
    Bytes contents;  // files only
};

// Every live file and directory as a listing shows them (the contents of directories down to 16
// levels below the root), depth first, read without the engine. Throws std::runtime_error
// on a structure it cannot follow.
std::vector<SpartaFileRecord> readSpartaFiles(const DiskImage& image);

}  // namespace atr::test
