#pragma once
#include <memory>
#include <string_view>

#include "fs/file_system.h"
#include "image/disk_image.h"

namespace atr {

// The engine that serves the image; the tests run in a fixed order, strongest signature first.
std::unique_ptr<FileSystem> openFileSystem(DiskImage& image);

// A disk made by our NoDOS builder: boot sectors ending in "NoDOS".
bool isNoDosDisk(const DiskImage& image);

// The bytes of sectors 1, 2, ... up to sector 24 or 3072 bytes, where a DOS names itself.
Bytes bootArea(const DiskImage& image);
// What a disk of any DOS tells of its DOS: FreeDOS names itself in the boot area, MyDOS and
// WolfDOS name their autorun files in DOS.SYS. Sets the engine's autorun and FreeDOS fields;
// true when the root holds a DOS.SYS.
bool learnDosIdentity(FileSystem& fs);

bool containsText(const Bytes& bytes, std::string_view text);

}  // namespace atr
