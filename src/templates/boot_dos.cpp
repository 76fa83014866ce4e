// bootDosProgram: which build of our boot DOS a Free DOS row gets. Each build is assembled for one
// disk layout (its sector size, free map and, for MyDOS maps, their sectors), number of files and
// reading or writing.
#include <span>

#include "fs/atr_error.h"
#include "fs/dos2/dos2_fs.h"
#include "resources/boot_dos_dd2_r1.h"
#include "resources/boot_dos_dd2_r3.h"
#include "resources/boot_dos_dd2_r8.h"
#include "resources/boot_dos_dd2_rw1.h"
#include "resources/boot_dos_dd2_rw3.h"
#include "resources/boot_dos_dd2_rw8.h"
#include "resources/boot_dos_dd_r1.h"
#include "resources/boot_dos_dd_r3.h"
#include "resources/boot_dos_dd_r8.h"
#include "resources/boot_dos_dd_rw1.h"
#include "resources/boot_dos_dd_rw3.h"
#include "resources/boot_dos_dd_rw8.h"
#include "resources/boot_dos_ed_r1.h"
#include "resources/boot_dos_ed_r3.h"
#include "resources/boot_dos_ed_r8.h"
#include "resources/boot_dos_ed_rw1.h"
#include "resources/boot_dos_ed_rw3.h"
#include "resources/boot_dos_ed_rw8.h"
#include "resources/boot_dos_sd_r1.h"
#include "resources/boot_dos_sd_r3.h"
#include "resources/boot_dos_sd_r8.h"
#include "resources/boot_dos_sd_rw1.h"
#include "resources/boot_dos_sd_rw3.h"
#include "resources/boot_dos_sd_rw8.h"
#include "templates/boot_code.h"

namespace atr {

namespace {

// The layouts the builds know: DOS 2 and DOS 2.5 (128-byte sectors), MyDOS on 256-byte sectors
// with a free map of one or two sectors.
enum class BootDosLayout { Sd, Ed, Dd, Dd2 };

struct BootDosBuild {
    BootDosLayout layout;
    std::uint8_t openFiles;
    bool writes;
    std::span<const std::uint8_t> program;
};

using enum BootDosLayout;
using namespace resources;
// clang-format off
const BootDosBuild builds[] = {
    {Sd, 1, false, boot_dos_sd_r10}, {Sd, 3, false, boot_dos_sd_r30}, {Sd, 8, false, boot_dos_sd_r80},
    {Sd, 1, true, boot_dos_sd_rw10}, {Sd, 3, true, boot_dos_sd_rw30}, {Sd, 8, true, boot_dos_sd_rw80},
    {Ed, 1, false, boot_dos_ed_r10}, {Ed, 3, false, boot_dos_ed_r30}, {Ed, 8, false, boot_dos_ed_r80},
    {Ed, 1, true, boot_dos_ed_rw10}, {Ed, 3, true, boot_dos_ed_rw30}, {Ed, 8, true, boot_dos_ed_rw80},
    {Dd, 1, false, boot_dos_dd_r10}, {Dd, 3, false, boot_dos_dd_r30}, {Dd, 8, false, boot_dos_dd_r80},
    {Dd, 1, true, boot_dos_dd_rw10}, {Dd, 3, true, boot_dos_dd_rw30}, {Dd, 8, true, boot_dos_dd_rw80},
    {Dd2, 1, false, boot_dos_dd2_r10}, {Dd2, 3, false, boot_dos_dd2_r30}, {Dd2, 8, false, boot_dos_dd2_r80},
    {Dd2, 1, true, boot_dos_dd2_rw10}, {Dd2, 3, true, boot_dos_dd2_rw30}, {Dd2, 8, true, boot_dos_dd2_rw80},
};
// clang-format on

BootDosLayout layoutOf(const DiskImage& image, Dos2Variant variant) {
    if (image.sectorSize == 128 && variant == Dos2Variant::Dos2) return Sd;
    if (image.sectorSize == 128 && variant == Dos2Variant::Dos25) return Ed;
    if (image.sectorSize == 256 && variant == Dos2Variant::MyDos) {
        switch (Dos2Fs::formattedMyDosVtocSectors(image)) {
            case 1:
                return Dd;
            case 2:
                return Dd2;
        }
    }
    throw AtrError("no boot DOS for this disk layout");
}

}  // namespace

Bytes bootDosProgram(const DiskImage& image, Dos2Variant variant, BootDosOptions options) {
    const BootDosLayout layout = layoutOf(image, variant);
    for (const BootDosBuild& build : builds) {
        if (build.layout == layout && build.openFiles == options.openFiles &&
            build.writes == options.writes) {
            return Bytes(build.program.begin(), build.program.end());
        }
    }
    throw AtrError("no boot DOS for " + std::to_string(options.openFiles) + " open files");
}

}  // namespace atr
