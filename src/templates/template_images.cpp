// The recipe of every template image: geometry, file system and boot sectors, one row per
// resource identifier of the catalogue. The images carry no DOS files: only a correctly formatted
// empty disk of the row's DOS with our own boot sectors.
#include "templates/template_images.h"

#include <string_view>
#include <vector>

#include "fs/dos2/dos2_fs.h"
#include "fs/dosxe/dosxe_fs.h"
#include "fs/sparta/sparta_fs.h"
#include "image/disk_image.h"
#include "templates/boot_code.h"

namespace atr {

namespace {

enum class FileSystemKind { Dos1, Dos2, Dos25, MyDos, LiteDos, Sparta, BwDos, DosXe };

struct ImageRecipe {
    std::uint16_t resourceId;
    std::uint16_t sectorSize;
    std::uint32_t sectorCount;
    FileSystemKind fileSystem;
    BootCode boot;
};

using enum FileSystemKind;
using B = BootCode;

// clang-format off
constexpr ImageRecipe recipes[] = {
    {201, 128,  720, Dos2,    B::AtariDos2},  // dos25
    {202, 128,  720, Dos2,    B::AtariDos2},  // dos275
    {203, 128, 1040, Dos25,   B::AtariDos2},  // dos275ed
    {204, 128,  720, MyDos,   B::MyDos},      // mydos455
    {205, 128, 1040, MyDos,   B::MyDos},      // mydos455ed
    {206, 128, 1440, MyDos,   B::MyDos},      // mydos180k
    {207, 256, 1440, MyDos,   B::MyDos},      // mydos360k
    {208, 256, 2880, MyDos,   B::MyDos},      // mydos720k
    {209, 128, 1440, MyDos,   B::MyDos},      // wolfdos
    {210, 128,  720, LiteDos, B::Plain},      // litedos
    {211, 128,  720, Sparta,  B::Sparta},     // sparta32g
    {212, 256, 2880, Sparta,  B::Sparta},     // sparta720k
    {213, 128, 1040, BwDos,   B::Sparta},     // bwdos130
    {214, 128,  720, Dos1,    B::AtariDos1},  // dos1
    {215, 128,  720, Dos2,    B::DosIID},     // dos2d64
    {216, 128,  720, Dos2,    B::OssDos},     // dosxl230
    {217, 256,  720, Dos2,    B::OssDos},     // dosxl230dd
    {218, 128,  720, Dos2,    B::OssDos},     // osa12
    {219, 128,  720, Dos2,    B::OssDos},     // osa2
    {220, 128,  720, Dos2,    B::OssDos},     // osapro212
    {221, 128,  720, Dos2,    B::OssDos},     // smartdos61
    {222, 256,  720, Dos2,    B::Plain},      // superdos29
    {223, 128, 1040, Dos25,   B::Plain},      // superdos43t
    {224, 128,  720, Dos2,    B::Plain},      // superdos51
    {225, 128,  720, Dos2,    B::TopDos},     // topdos11
    {226, 128,  720, Dos2,    B::Plain},      // topdos15
    {227, 128,  720, Dos2,    B::Plain},      // ttdos15
    {228, 256,  720, Dos2,    B::DosIID},     // turbodos25
    {229, 128, 1040, Dos25,   B::Plain},      // turbodosxe
    {230, 128,  720, Dos2,    B::XdosN},      // xdos24
    {268, 128,  720, Dos2,    B::XdosF},      // xdos24f
    {231, 128,  720, DosXe,   B::DosXe},      // dosxe
    {232, 256, 1440, DosXe,   B::DosXe},      // dosxe360k
    // Free DOS: the DOS 2 file system on SD, DOS 2.5 on ED.
    {233, 128,  720, Dos2,    B::Plain},  {234, 128,  720, Dos2,    B::Plain},
    {235, 128,  720, Dos2,    B::Plain},  {236, 128,  720, Dos2,    B::Plain},
    {237, 128, 1040, Dos25,   B::Plain},  {238, 128, 1040, Dos25,   B::Plain},
    {239, 128, 1040, Dos25,   B::Plain},  {240, 128, 1040, Dos25,   B::Plain},
    {241, 128,  720, Dos2,    B::Plain},  {242, 128,  720, Dos2,    B::Plain},
    {243, 128, 1040, Dos25,   B::Plain},  {244, 128, 1040, Dos25,   B::Plain},
    {269, 128,  720, Dos2,    B::Plain},  {270, 128, 1040, Dos25,   B::Plain},
    // FreeDOS 2: the MyDOS file system (16-bit sector links) on 180K, 360K and 720K.
    {250, 256,  720, MyDos,   B::Plain},  {251, 256, 1440, MyDos,   B::Plain},
    {252, 256, 2880, MyDos,   B::Plain},  {253, 256,  720, MyDos,   B::Plain},
    {254, 256, 1440, MyDos,   B::Plain},  {255, 256, 2880, MyDos,   B::Plain},
    {256, 256,  720, MyDos,   B::Plain},  {257, 256, 1440, MyDos,   B::Plain},
    {258, 256, 2880, MyDos,   B::Plain},  {259, 256,  720, MyDos,   B::Plain},
    {260, 256, 1440, MyDos,   B::Plain},  {261, 256, 2880, MyDos,   B::Plain},
    {262, 256,  720, MyDos,   B::Plain},  {263, 256, 1440, MyDos,   B::Plain},
    {264, 256, 2880, MyDos,   B::Plain},  {265, 256,  720, MyDos,   B::Plain},
    {266, 256, 1440, MyDos,   B::Plain},  {267, 256, 2880, MyDos,   B::Plain},
    {271, 256,  720, MyDos,   B::Plain},  {272, 256, 1440, MyDos,   B::Plain},
    {273, 256, 2880, MyDos,   B::Plain},
};
// clang-format on

// Our volumes carry a neutral name; the root directory of SpartaDOS is always "MAIN".
constexpr std::string_view spartaVolumeName = "NEWDISK";
// BW-DOS keeps its DOS file in the directory DOS.
constexpr std::string_view bwDosDirectory = "DOS";

const ImageRecipe* findRecipe(std::uint16_t resourceId) {
    for (const ImageRecipe& recipe : recipes) {
        if (recipe.resourceId == resourceId) return &recipe;
    }
    return nullptr;
}

void formatFileSystem(DiskImage& image, const ImageRecipe& recipe) {
    switch (recipe.fileSystem) {
        case Dos1:
            return Dos2Fs::format(image, Dos2Variant::Dos1);
        case Dos2:
            return Dos2Fs::format(image, Dos2Variant::Dos2);
        case Dos25:
            return Dos2Fs::format(image, Dos2Variant::Dos25);
        case MyDos:
            return Dos2Fs::format(image, Dos2Variant::MyDos);
        case LiteDos:
            return Dos2Fs::format(image, Dos2Variant::LiteDos);
        case Sparta:
            return SpartaFs::format(image, std::string(spartaVolumeName), {});
        case BwDos:
            return SpartaFs::format(image, std::string(spartaVolumeName),
                                    {std::string(bwDosDirectory)});
        case DosXe:
            return DosXeFs::format(image);
    }
}

}  // namespace

std::optional<Bytes> templateImage(std::uint16_t resourceId) {
    const ImageRecipe* recipe = findRecipe(resourceId);
    if (recipe == nullptr) return std::nullopt;
    DiskImage image = makeBlankImage(recipe->sectorSize, recipe->sectorCount);
    writeBootSectors(image, recipe->boot);
    formatFileSystem(image, *recipe);
    return image.toBytes();
}

}  // namespace atr
