#pragma once
// The boot sectors of our templates: our own 6502 programs (resources/6502/boot_*.s), one per
// DOS family, each carrying the family's header and configuration bytes.
#include "image/bytes.h"
#include "image/disk_image.h"

namespace atr {

enum class BootCode {
    AtariDos2,
    OssDos,
    MyDos,
    AtariDos1,
    DosIID,
    TopDos,
    XdosN,
    XdosF,
    Plain,
    Sparta,
    DosXe,
};

// The assembled program: 128 bytes per boot sector.
Bytes bootProgram(BootCode code);

// Copies the program into sectors 1, 2, ... of the image.
void writeBootSectors(DiskImage& image, BootCode code);

// Whether the program carries the DOS 2 boot record (bytes 14-19: the DOS.SYS fields).
bool hasDos2BootRecord(BootCode code);

}  // namespace atr
