#pragma once
// The engines' entry points for the factory. Each try function returns its engine when the disk
// passes that engine's test, or nothing. The order in which they are tried is the factory's.
#include <memory>

#include "fs/file_system.h"
#include "image/disk_image.h"

namespace atr {

std::unique_ptr<FileSystem> tryTapeOrNoDosFs(DiskImage& image);  // fs/boot: CAS, NoDOS disks
std::unique_ptr<FileSystem> trySpartaFs(DiskImage& image);       // fs/sparta
std::unique_ptr<FileSystem> tryDosXeFs(DiskImage& image);        // fs/dosxe
// With the FreeDOS fields and the autorun convention filled in.
std::unique_ptr<FileSystem> tryDos2Fs(DiskImage& image);          // fs/dos2
std::unique_ptr<FileSystem> tryDos4Fs(DiskImage& image);          // fs/dos4
std::unique_ptr<FileSystem> tryRawProtectedFs(DiskImage& image);  // fs/boot: any ATX, PRO image

}  // namespace atr
