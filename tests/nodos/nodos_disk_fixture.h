#pragma once
// Builds NoDOS disks from XEX bytes in a temporary directory, for the NoDOS tests.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "image/disk_image.h"
#include "nodos/loader_page.h"
#include "nodos/nodos_builder.h"
#include "nodos/xex.h"
#include "support/cpu6502.h"
#include "support/temp_dir.h"

namespace atr::test {

struct BuiltDisk {
    NoDosReport report;
    DiskImage image;
};

BuiltDisk buildDisk(const Bytes& xex, const NoDosOptions& options = {});
// -x=pack, with or without the loading display.
NoDosOptions packedOptions(bool showLoading = true);
// The build's error message; "" when it succeeded. No image file may be left behind.
std::string buildError(const Bytes& xex, const NoDosOptions& options = {});

// The files of a disk with several programs, a menu text or a picture; each is written into the
// temporary directory under its name. The image is "games.atr".
struct DiskFiles {
    std::vector<std::pair<std::string, Bytes>> xex;
    std::string menuText;  // menu.txt; empty: none
    Bytes picture;         // picture.txt, passed as screen=; empty: none
};

BuiltDisk buildDisk(const DiskFiles& files, const NoDosOptions& options = {});
std::string buildError(const DiskFiles& files, const NoDosOptions& options = {});

// The stream bytes of the $0600 routine (its segment and its INIT segment) for a loader working
// in `area`, as every single-program and menu stream has them behind the 8-byte RUN preset.
Bytes basicOffSegments(const AddressRange& area);

// The bytes of `count` sectors from `first` on.
Bytes sectorBytes(const DiskImage& image, std::uint32_t first, std::uint32_t count);

// What the first `count` segments load, later ones over earlier ones, on zeros; `loaded` (when
// given) marks the addresses they cover.
Memory loadedImage(const XexFile& file, std::size_t count, std::vector<bool>* loaded = nullptr);

// Whether memory holds what the first `count` segments load, later ones over earlier ones
// (INITAD, which the loader clears, left out).
::testing::AssertionResult segmentsInMemory(const XexFile& file, std::size_t count,
                                            const Memory& memory);

}  // namespace atr::test
