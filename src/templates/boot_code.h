#pragma once
// The boot sectors of our templates: our own 6502 programs (resources/6502/boot_*.s), one per
// DOS family, each carrying the family's header and configuration bytes, and our boot DOS of the
// Free DOS rows (resources/6502/boot_dos.s), which lives in the boot sectors and the ones after.
#include <cstdint>

#include "fs/dos2/dos2_variant.h"
#include "image/bytes.h"
#include "image/disk_image.h"

namespace atr {

enum class BootCode {
    AtariDos2,
    OssDos,
    MyDos,
    WolfDos,
    AtariDos1,
    DosIID,
    TopDos,
    XdosN,
    XdosF,
    Plain,
    Sparta,
    DosXe,
    BootDos,
};

// What our boot DOS gives programs: how many files they may have open through D: at once, and
// whether D: writes as well as reads.
struct BootDosOptions {
    std::uint8_t openFiles = 0;
    bool writes = false;
};

// The assembled program of a DOS family: 128 bytes per boot sector. Not for BootCode::BootDos.
Bytes bootProgram(BootCode code);

// The build of our boot DOS for an empty disk of this geometry and DOS 2 family layout (Dos2,
// Dos25 or MyDos), as the sectors hold it: three of 128 bytes, then sectors of the disk's size.
Bytes bootDosProgram(const DiskImage& image, Dos2Variant variant, BootDosOptions options);

// Copies a program into sectors 1, 2, ..., each sector taking its own length; returns the
// number of sectors it fills.
std::uint32_t writeBootSectors(DiskImage& image, const Bytes& program, BootCode code);

// Whether the program carries the DOS 2 boot record (bytes 14-19: the DOS.SYS fields).
bool hasDos2BootRecord(BootCode code);

}  // namespace atr
