#include "templates/template_images.h"

#include <string>

#include "fs/atr_error.h"
#include "fs/dos2/dos2_fs.h"
#include "fs/dosxe/dosxe_fs.h"
#include "fs/sparta/sparta_fs.h"
#include "templates/boot_code.h"

namespace atr {

namespace {

constexpr const char* noDosMessage =
    "a NoDOS disk is made from one XEX file: use -x in the command line, or pack one XEX file in "
    "the plugin";
// Our SpartaDOS volumes carry a neutral name.
constexpr const char* spartaVolumeName = "NEWDISK";

struct Formatter {
    DiskImage& image;
    std::uint32_t bootDosSectors;  // 0 but for our boot DOS

    void operator()(NoDosDisk) const {}  // refused before
    void operator()(Dos2Variant variant) const { Dos2Fs::format(image, variant, bootDosSectors); }
    void operator()(SpartaVolume volume) const {
        std::vector<std::string> directories;
        if (!volume.rootDirectory.empty()) directories.emplace_back(volume.rootDirectory);
        SpartaFs::format(image, spartaVolumeName, directories);
    }
    void operator()(DosXeVolume) const { DosXeFs::format(image); }
};

// The row's boot code on a blank disk of its geometry; the boot DOS is built for it.
Bytes bootCodeOf(const Template& row, const DiskImage& blank) {
    if (row.boot != BootCode::BootDos) return bootProgram(row.boot);
    return bootDosProgram(blank, std::get<Dos2Variant>(row.fileSystem), row.bootDos);
}

}  // namespace

DiskImage templateImage(const Template& row) {
    if (std::holds_alternative<NoDosDisk>(row.fileSystem)) throw AtrError(noDosMessage);
    DiskImage image = makeBlankImage(row.sectorSize, row.sectorCount);
    const std::uint32_t sectors = writeBootSectors(image, bootCodeOf(row, image), row.boot);
    // Only our boot DOS fills more sectors than its family boots from.
    std::visit(Formatter{image, row.boot == BootCode::BootDos ? sectors : 0}, row.fileSystem);
    return image;
}

std::uint32_t bootSectorsOf(const Template& row) {
    if (std::holds_alternative<NoDosDisk>(row.fileSystem)) throw AtrError(noDosMessage);
    DiskImage image = makeBlankImage(row.sectorSize, row.sectorCount);
    return writeBootSectors(image, bootCodeOf(row, image), row.boot);
}

}  // namespace atr
