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

    void operator()(NoDosDisk) const {}  // refused before
    void operator()(Dos2Variant variant) const { Dos2Fs::format(image, variant); }
    void operator()(SpartaVolume volume) const {
        std::vector<std::string> directories;
        if (!volume.rootDirectory.empty()) directories.emplace_back(volume.rootDirectory);
        SpartaFs::format(image, spartaVolumeName, directories);
    }
    void operator()(DosXeVolume) const { DosXeFs::format(image); }
};

}  // namespace

DiskImage templateImage(const Template& row) {
    if (std::holds_alternative<NoDosDisk>(row.fileSystem)) throw AtrError(noDosMessage);
    DiskImage image = makeBlankImage(row.sectorSize, row.sectorCount);
    writeBootSectors(image, row.boot);
    std::visit(Formatter{image}, row.fileSystem);
    return image;
}

}  // namespace atr
