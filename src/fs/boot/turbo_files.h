#pragma once
// The files of a Turbo 2000 tape: header and data block pairs, and blocks on their own.
#include <string>
#include <vector>

#include "image/bytes.h"
#include "image/disk_image.h"

namespace atr {

struct TurboFile {
    std::string name;
    Bytes contents;
    bool isDamaged = false;  // a block of the file failed its checksum
};

// The Turbo files of a tape in tape order, named uniquely (ignoring case) among themselves and
// the names in `takenNames`.
std::vector<TurboFile> turboFiles(const DiskImage& image,
                                  const std::vector<std::string>& takenNames);

}  // namespace atr
