#include "templates/template_catalogue.h"

#include <array>
#include <string_view>

#include "fs/names.h"

namespace atr {

namespace {

struct CatalogueRow {
    std::string_view name;
    std::string_view description;
    std::uint16_t resourceId;
    std::string_view keepList;
};

// clang-format off
constexpr CatalogueRow catalogueRows[] = {
    {"nodos", "NoDOS: no DOS, one XEX program boots directly, more make a menu (plugin: pack XEX files; command line: -x)", 0, ""},  // none
    {"dos25", "Atari DOS 2.5, SD 720 sectors", 201, "DOS.SYS;DUP.SYS"},  // 720 x 128
    {"dos275", "Atari DOS 2.75, SD 720 sectors", 202, "DOS.SYS;DUP.SYS"},  // 720 x 128
    {"dos275ed", "Atari DOS 2.75, ED 1040 sectors", 203, "DOS.SYS;DUP.SYS"},  // 1040 x 128
    {"mydos455", "MyDOS 4.55, SD 720 sectors", 204, "DOS.SYS;DUP.SYS"},  // 720 x 128
    {"mydos455ed", "MyDOS 4.55, ED 1040 sectors", 205, "DOS.SYS;DUP.SYS"},  // 1040 x 128
    {"mydos180k", "MyDOS blank (no DOS), 1440 x 128 (180K)", 206, ""},  // 1440 x 128
    {"mydos360k", "MyDOS blank (no DOS), 1440 x 256 (360K)", 207, ""},  // 1440 x 256
    {"mydos720k", "MyDOS blank (no DOS), 2880 x 256 (720K)", 208, ""},  // 2880 x 256
    {"wolfdos", "WolfDOS, 1440 x 128 (180K)", 209, "DOS.SYS;DUP.SYS;BASOFF.WR0"},  // 1440 x 128
    {"litedos", "LiteDOS-SE, SD 720 sectors", 210, "LITEDOS.DUP"},  // 720 x 128
    {"sparta32g", "SpartaDOS 3.2g, SD 720 sectors", 211, "X32G.DOS"},  // 720 x 128
    {"sparta720k", "SpartaDOS 3.2g, 2880 x 256 (720K)", 212, "X32G.DOS"},  // 2880 x 256
    {"bwdos130", "BW-DOS 1.30, ED 1040 sectors", 213, "DOS;DOS\\XBW130.DOS"},  // 1040 x 128
    {"dos1", "Atari DOS 1.0, SD 720 sectors", 214, "DOS.SYS"},  // 720 x 128
    {"dos2d64", "DOS II/D 6.4 plus, SD 720 sectors", 215, "DOS.SYS"},  // 720 x 128
    {"dosxl230", "OSS DOS XL 2.30p, SD 720 sectors", 216, "DOS.SYS"},  // 720 x 128
    {"dosxl230dd", "OSS DOS XL 2.30p, DD 720 x 256", 217, "DOS.SYS"},  // 720 x 256
    {"osa12", "OSS OS/A+ 1.2e, SD 720 sectors", 218, "DOS.SYS"},  // 720 x 128
    {"osa2", "OSS OS/A+ 2, SD 720 sectors", 219, "DOS.SYS"},  // 720 x 128
    {"osapro212", "OSS OS/A+ Professional 2.12, SD 720 sectors", 220, "DOS.SYS"},  // 720 x 128
    {"smartdos61", "SmartDOS 6.1d, SD 720 sectors", 221, "DOS.SYS;DUP.SYS"},  // 720 x 128
    {"superdos29", "SuperDOS 2.9, DD 720 x 256", 222, "DOS.SYS;SDUP.SYS"},  // 720 x 256
    {"superdos43t", "SuperDOS 4.3T, ED 1040 sectors", 223, "DOS.SYS;TDUP.SYS"},  // 1040 x 128
    {"superdos51", "SuperDOS 5.1, SD 720 sectors", 224, "DOS.SYS;SDUP.SYS;AUX.SYS"},  // 720 x 128
    {"topdos11", "TOP-DOS 1.1, SD 720 sectors", 225, "DOS.SYS;DUP.SYS"},  // 720 x 128
    {"topdos15", "TOP-DOS 1.5, SD 720 sectors", 226, "DOS.SYS;DUP.SYS"},  // 720 x 128
    {"ttdos15", "TT-DOS 1.5, SD 720 sectors", 227, "TTDOS.SYS"},  // 720 x 128
    {"turbodos25", "Turbo DOS 2.5, DD 720 x 256", 228, "DOS.SYS"},  // 720 x 256
    {"turbodosxe", "Turbo DOS XE, ED 1040 sectors", 229, "DOS.SYS;DUP.SYS"},  // 1040 x 128
    {"xdos24", "XDOS 2.43N, SD 720 sectors", 230, "DOS.SYS"},  // 720 x 128
    {"xdos24f", "XDOS 2.43F (high-speed SIO), SD 720 sectors", 268, "DOS.SYS"},  // 720 x 128
    {"dosxe", "Atari DOS XE 1.00 master disk, SD 720 sectors (read-only)", 231, "*"},  // 720 x 128
    {"dosxe360k", "Atari DOS XE 1.00 master disk, 1440 x 256 (read-only)", 232, "*"},  // 1440 x 256
    {"freedosr", "Free DOS R (minimal, read only), SD 720 sectors", 233, ""},  // 720 x 128
    {"freedosrw", "Free DOS RW (minimal, read/write), SD 720 sectors", 234, ""},  // 720 x 128
    {"freedosr8", "Free DOS R8 (minimal, read only, 8 open files), SD 720 sectors", 235, ""},  // 720 x 128
    {"freedosrw8", "Free DOS RW8 (minimal, read/write, 8 open files), SD 720 sectors", 236, ""},  // 720 x 128
    {"freedosred", "Free DOS R (minimal, read only), ED 1040 sectors", 237, ""},  // 1040 x 128
    {"freedosrwed", "Free DOS RW (minimal, read/write), ED 1040 sectors", 238, ""},  // 1040 x 128
    {"freedosr8ed", "Free DOS R8 (minimal, read only, 8 open files), ED 1040 sectors", 239, ""},  // 1040 x 128
    {"freedosrw8ed", "Free DOS RW8 (minimal, read/write, 8 open files), ED 1040 sectors", 240, ""},  // 1040 x 128
    {"freedosr3", "Free DOS R3 (minimal, read only, 3 open files), SD 720 sectors", 241, ""},  // 720 x 128
    {"freedosrw3", "Free DOS RW3 (minimal, read/write, 3 open files), SD 720 sectors", 242, ""},  // 720 x 128
    {"freedosr3ed", "Free DOS R3 (minimal, read only, 3 open files), ED 1040 sectors", 243, ""},  // 1040 x 128
    {"freedosrw3ed", "Free DOS RW3 (minimal, read/write, 3 open files), ED 1040 sectors", 244, ""},  // 1040 x 128
    {"freedos2r_180k", "FreeDOS 2 R (minimal, read only), DD 720 x 256 (180K)", 250, ""},  // 720 x 256, short
    {"freedos2r_360k", "FreeDOS 2 R (minimal, read only), DD 1440 x 256 (360K)", 251, ""},  // 1440 x 256, short
    {"freedos2r_720k", "FreeDOS 2 R (minimal, read only), DD 2880 x 256 (720K)", 252, ""},  // 2880 x 256, short
    {"freedos2rw_180k", "FreeDOS 2 RW (minimal, read/write), DD 720 x 256 (180K)", 253, ""},  // 720 x 256, short
    {"freedos2rw_360k", "FreeDOS 2 RW (minimal, read/write), DD 1440 x 256 (360K)", 254, ""},  // 1440 x 256, short
    {"freedos2rw_720k", "FreeDOS 2 RW (minimal, read/write), DD 2880 x 256 (720K)", 255, ""},  // 2880 x 256, short
    {"freedos2r3_180k", "FreeDOS 2 R3 (minimal, read only, 3 open files), DD 720 x 256 (180K)", 256, ""},  // 720 x 256, short
    {"freedos2r3_360k", "FreeDOS 2 R3 (minimal, read only, 3 open files), DD 1440 x 256 (360K)", 257, ""},  // 1440 x 256, short
    {"freedos2r3_720k", "FreeDOS 2 R3 (minimal, read only, 3 open files), DD 2880 x 256 (720K)", 258, ""},  // 2880 x 256, short
    {"freedos2rw3_180k", "FreeDOS 2 RW3 (minimal, read/write, 3 open files), DD 720 x 256 (180K)", 259, ""},  // 720 x 256, short
    {"freedos2rw3_360k", "FreeDOS 2 RW3 (minimal, read/write, 3 open files), DD 1440 x 256 (360K)", 260, ""},  // 1440 x 256, short
    {"freedos2rw3_720k", "FreeDOS 2 RW3 (minimal, read/write, 3 open files), DD 2880 x 256 (720K)", 261, ""},  // 2880 x 256, short
    {"freedos2r8_180k", "FreeDOS 2 R8 (minimal, read only, 8 open files), DD 720 x 256 (180K)", 262, ""},  // 720 x 256, short
    {"freedos2r8_360k", "FreeDOS 2 R8 (minimal, read only, 8 open files), DD 1440 x 256 (360K)", 263, ""},  // 1440 x 256, short
    {"freedos2r8_720k", "FreeDOS 2 R8 (minimal, read only, 8 open files), DD 2880 x 256 (720K)", 264, ""},  // 2880 x 256, short
    {"freedos2rw8_180k", "FreeDOS 2 RW8 (minimal, read/write, 8 open files), DD 720 x 256 (180K)", 265, ""},  // 720 x 256, short
    {"freedos2rw8_360k", "FreeDOS 2 RW8 (minimal, read/write, 8 open files), DD 1440 x 256 (360K)", 266, ""},  // 1440 x 256, short
    {"freedos2rw8_720k", "FreeDOS 2 RW8 (minimal, read/write, 8 open files), DD 2880 x 256 (720K)", 267, ""},  // 2880 x 256, short
    {"freedosrw8hs", "Free DOS RW8 HS (RW8 with high-speed SIO), SD 720 sectors", 269, ""},  // 720 x 128
    {"freedosrw8edhs", "Free DOS RW8 HS (RW8 with high-speed SIO), ED 1040 sectors", 270, ""},  // 1040 x 128
    {"freedos2rw8_180khs", "FreeDOS 2 RW8 HS (RW8 with high-speed SIO), DD 720 x 256 (180K)", 271, ""},  // 720 x 256, short
    {"freedos2rw8_360khs", "FreeDOS 2 RW8 HS (RW8 with high-speed SIO), DD 1440 x 256 (360K)", 272, ""},  // 1440 x 256, short
    {"freedos2rw8_720khs", "FreeDOS 2 RW8 HS (RW8 with high-speed SIO), DD 2880 x 256 (720K)", 273, ""},  // 2880 x 256, short
};
// clang-format on

}  // namespace

const std::vector<Template>& templateCatalogue() {
    static const std::vector<Template> rows = [] {
        std::vector<Template> built;
        built.reserve(std::size(catalogueRows));
        for (const CatalogueRow& row : catalogueRows) {
            built.push_back(Template{std::string(row.name), std::string(row.description),
                                     row.resourceId, std::string(row.keepList)});
        }
        return built;
    }();
    return rows;
}

const Template* findTemplate(const std::string& name) {
    const std::string wanted = upperCase(name);
    for (const Template& row : templateCatalogue()) {
        if (upperCase(row.name) == wanted) return &row;
    }
    return nullptr;
}

}  // namespace atr
