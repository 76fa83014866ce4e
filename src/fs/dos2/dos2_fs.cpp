/*
 * Sets up the engine for one disk and gives the other methods their access to its sectors. The
 * constructor takes the variant as given and derives from the VTOC the sizes that depend on it;
 * the free map and directory code then works from those fields. Sector access comes in const and
 * mutable pairs, and the VTOC accessors go through them.
 */
#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"

#include <algorithm>
#include <utility>

#include "image/disk_image.h"

namespace atr {

namespace {

using dos2::dos2MappedSectors;
using dos2::dos2Total;
using dos2::vtocSector;
using dos2::vtocTotal;

}  // namespace

Dos2Fs::Dos2Fs(DiskImage& diskImage, Dos2Variant variant)
    : FileSystem(diskImage), variant_(variant), maxSector_(diskImage.sectorCount) {
    const std::uint8_t dosCode = vtoc()[0];
    // The low six bits hold the cluster size less one: code 0x43 gives 3 + 1 = 4 sectors. Other
    // variants keep the default of 1.
    if (variant_ == Dos2Variant::LiteDos) clusterSize_ = (dosCode % 64) + 1;
    if (variant_ == Dos2Variant::MyDos) {
        vtocSectors_ = myDosVtocSectors(dosCode, diskImage.sectorSize);
    }
    mapsSector720_ = variant_ == Dos2Variant::Dos2 && diskImage.sectorCount >= dos2MappedSectors &&
                     le16(vtoc() + vtocTotal) == dos2Total + 1;
}

std::string Dos2Fs::dosName() const {
    switch (variant_) {
        case Dos2Variant::Dos1:
            return "Atari DOS 1";
        case Dos2Variant::Dos2:
            return isFreeDos ? "FreeDOS (Atari DOS 2 file system)" : "Atari DOS 2";
        case Dos2Variant::Dos25:
            return isFreeDos ? "FreeDOS (Atari DOS 2.5 file system, enhanced density)"
                             : "Atari DOS 2.5 (enhanced density)";
        case Dos2Variant::MyDos:
            if (isFreeDos2) return "FreeDOS 2 (MyDOS file system, 16-bit sector links)";
            return autorunExtension == "WR" ? "WolfDOS" : "MyDOS";
        case Dos2Variant::LiteDos:
            return "LiteDOS (" + std::to_string(clusterSize_) + " sectors/cluster)";
        case Dos2Variant::UnknownVtoc:
            break;
    }
    return "DOS 2 compatible (unknown VTOC, read-only)";
}

bool Dos2Fs::hasSubdirectories() const {
    // FreeDOS 2 runs as the MyDos variant, so the variant alone does not settle this;
    // doMakeDirectory refuses when it is false.
    return variant_ == Dos2Variant::MyDos && !isFreeDos2;
}

// The count byte of the trailer cannot say more than 255, which limits 512-byte sectors.
std::uint32_t Dos2Fs::bytesPerDataSector() const {
    return std::min(image->sectorSize - 3u, 255u);
}

std::span<std::uint8_t> Dos2Fs::sectorBytes(std::uint32_t s) {
    return image->sector(s);
}

std::span<const std::uint8_t> Dos2Fs::sectorBytes(std::uint32_t s) const {
    // In a const method the image pointer still leads to a mutable image, so without as_const a
    // mere read would pick the overload meant for changes.
    return std::as_const(*image).sector(s);
}

std::uint8_t* Dos2Fs::vtoc() {
    return sectorBytes(vtocSector).data();
}

const std::uint8_t* Dos2Fs::vtoc() const {
    return sectorBytes(vtocSector).data();
}

// Throws instead of returning a result, so a change must call it before touching any sector, as
// doClearFreeSpace does.
void Dos2Fs::requireWritable() const {
    if (variant_ == Dos2Variant::UnknownVtoc) {
        throw AtrError("unknown VTOC format, the disk is read-only");
    }
}

}  // namespace atr
