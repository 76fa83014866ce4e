/*
 * Supplies the ready-made boot program of a DOS family and lays a program over the first sectors
 * of an image. bootProgram copies a resource array into Bytes; writeBootSectors spreads such bytes
 * from sector 1 on, then adjusts one field to the disk when hasDos2BootRecord says the family has
 * it. The code given to writeBootSectors must match the program, as it alone decides that
 * adjustment.
 */
#include "templates/boot_code.h"

#include <algorithm>

#include "fs/atr_error.h"
#include "resources/boot_atari_dos1.h"
#include "resources/boot_atari_dos2.h"
#include "resources/boot_dos2d.h"
#include "resources/boot_dosxe.h"
#include "resources/boot_mydos.h"
#include "resources/boot_oss_dos.h"
#include "resources/boot_plain.h"
#include "resources/boot_sparta.h"
#include "resources/boot_topdos.h"
#include "resources/boot_wolfdos.h"
#include "resources/boot_xdos_f.h"
#include "resources/boot_xdos_n.h"

namespace atr {

namespace {

// DOS 2 boot record: data bytes per sector of DOS.SYS.
constexpr std::size_t dataBytesOffset = 17;

template <std::size_t size>
Bytes bytesOf(const std::array<std::uint8_t, size>& program) {
    return Bytes(program.begin(), program.end());
}

}  // namespace

Bytes bootProgram(BootCode code) {
    switch (code) {
        case BootCode::AtariDos2:
            return bytesOf(resources::boot_atari_dos20);
        case BootCode::OssDos:
            return bytesOf(resources::boot_oss_dos0);
        case BootCode::MyDos:
            return bytesOf(resources::boot_mydos0);
        case BootCode::WolfDos:
            return bytesOf(resources::boot_wolfdos0);
        case BootCode::AtariDos1:
            return bytesOf(resources::boot_atari_dos10);
        case BootCode::DosIID:
            return bytesOf(resources::boot_dos2d0);
        case BootCode::TopDos:
            return bytesOf(resources::boot_topdos0);
        case BootCode::XdosN:
            return bytesOf(resources::boot_xdos_n0);
        case BootCode::XdosF:
            return bytesOf(resources::boot_xdos_f0);
        case BootCode::Plain:
            return bytesOf(resources::boot_plain0);
        case BootCode::Sparta:
            return bytesOf(resources::boot_sparta0);
        case BootCode::DosXe:
            return bytesOf(resources::boot_dosxe0);
        // Leaves the switch for the throw below, since this program depends on the disk and comes
        // from bootDosProgram.
        case BootCode::BootDos:
            break;
    }
    throw AtrError("the boot DOS is built for its disk");
}

// For the other families writeBootSectors leaves byte 17 as the program has it.
bool hasDos2BootRecord(BootCode code) {
    return code == BootCode::AtariDos2 || code == BootCode::OssDos || code == BootCode::MyDos ||
           code == BootCode::WolfDos || code == BootCode::Plain;
}

std::uint32_t writeBootSectors(DiskImage& image, const Bytes& program, BootCode code) {
    std::size_t offset = 0;
    std::uint32_t n = 1;
    for (; offset < program.size() && n <= image.sectorCount; ++n) {
        const auto target = image.sector(n);
        // The last sector may be filled only in part; the rest of it keeps its old bytes.
        const std::size_t length = std::min<std::size_t>(target.size(), program.size() - offset);
        std::copy_n(program.begin() + static_cast<std::ptrdiff_t>(offset), length, target.begin());
        offset += length;
    }
    // DOS.SYS, once written, fills whole data sectors but their last three bytes.
    if (hasDos2BootRecord(code)) {
        // Gives 125 for 128-byte sectors and 253 for 256. It must follow the copy, which would
        // overwrite it.
        image.sector(1)[dataBytesOffset] = static_cast<std::uint8_t>(image.sectorSize - 3);
    }
    // `n` is one past the last sector filled: 384 bytes over 128-byte sectors end with 4 and
    // return 3.
    return n - 1;
}

}  // namespace atr
