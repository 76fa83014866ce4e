/*
 * Holds the fixed table of disk templates and looks a row up by name. Each row describes one kind
 * of empty disk: its geometry, file system, boot code and the DOS files its warning may name.
 * Creating a disk starts with findTemplate and takes everything else from the row it returns,
 * while the setup dialog addresses the same table by row number and stores the chosen name. The
 * table is built once and never changes, so references, pointers and row numbers stay valid while
 * the program runs.
 */
#include "templates/template_catalogue.h"

#include "fs/names.h"

namespace atr {

// The rows are a function-local static, built on the first call and shared by later ones. Their
// order is the order of the setup dialog's list, but settings store names, so moving a row leaves
// a saved choice intact, while renaming one makes loadSettings fall back to "mydos455", which must
// therefore remain here. Sectors and bytes per sector are separate because a capacity does not fix
// the geometry: 1440 x 128 in mydos180k and 720 x 256 in freedos2r_180k are both 184320 bytes, or
// 180K. The HS rows differ from their RW8 rows only in name and description.
const std::vector<Template>& templateCatalogue() {
    using enum Dos2Variant;
    using B = BootCode;
    // Used by the nodos row alone, whose 0 sectors of 0 bytes state no geometry; code that
    // calculates a disk size from a row must allow for that.
    constexpr NoDosDisk noImage;
    // The type matters as much as the contents: createFromTemplate tests a row for SpartaVolume
    // and then writes a fresh volume number into sector 1. Rows using this constant or bwDos get
    // that step, and rows with a Dos2Variant value do not.
    constexpr SpartaVolume sparta;
    // Names the directory the volume is formatted with. The keep list of bwdos130 is
    // "DOS;DOS\XBW130.DOS": its first item equals this directory and counts as held, so the
    // warning names only DOS\XBW130.DOS. The comparison puts the directory in capitals but not the
    // item, so keep-list items must be written in capitals.
    constexpr SpartaVolume bwDos{"DOS"};
    // Both rows that use it have the keep list "*", which missingKeptFiles treats as nothing
    // missing, not as a file name.
    constexpr DosXeVolume dosXe;
    // Name, description, sectors, bytes per sector, file system, boot sectors, keep list, and for
    // our boot DOS its open files and writing. Free DOS has the DOS 2 file system on SD and DOS
    // 2.5 on ED; FreeDOS 2 that of MyDOS (16-bit links). The HS rows boot the RW8 build, through
    // the OS's SIO.
    // clang-format off
    static const std::vector<Template> rows = {
        {"nodos", "NoDOS: no DOS, one XEX program boots directly, more make a menu (plugin: pack XEX files; command line: -x)", 0, 0, noImage, B::Plain, ""},
        {"dos25", "Atari DOS 2.5, SD 720 sectors", 720, 128, Dos2, B::AtariDos2, "DOS.SYS;DUP.SYS"},
        {"dos275", "Atari DOS 2.75, SD 720 sectors", 720, 128, Dos2, B::AtariDos2, "DOS.SYS;DUP.SYS"},
        {"dos275ed", "Atari DOS 2.75, ED 1040 sectors", 1040, 128, Dos25, B::AtariDos2, "DOS.SYS;DUP.SYS"},
        {"mydos455", "MyDOS 4.55, SD 720 sectors", 720, 128, MyDos, B::MyDos, "DOS.SYS;DUP.SYS"},
        {"mydos455ed", "MyDOS 4.55, ED 1040 sectors", 1040, 128, MyDos, B::MyDos, "DOS.SYS;DUP.SYS"},
        {"mydos180k", "MyDOS blank (no DOS), 1440 x 128 (180K)", 1440, 128, MyDos, B::MyDos, ""},
        {"mydos360k", "MyDOS blank (no DOS), 1440 x 256 (360K)", 1440, 256, MyDos, B::MyDos, ""},
        {"mydos720k", "MyDOS blank (no DOS), 2880 x 256 (720K)", 2880, 256, MyDos, B::MyDos, ""},
        {"wolfdos", "WolfDOS, 1440 x 128 (180K)", 1440, 128, MyDos, B::WolfDos, "DOS.SYS;DUP.SYS;BASOFF.WR0"},
        {"litedos", "LiteDOS-SE, SD 720 sectors", 720, 128, LiteDos, B::Plain, "LITEDOS.DUP"},
        {"sparta32g", "SpartaDOS 3.2g, SD 720 sectors", 720, 128, sparta, B::Sparta, "X32G.DOS"},
        {"sparta720k", "SpartaDOS 3.2g, 2880 x 256 (720K)", 2880, 256, sparta, B::Sparta, "X32G.DOS"},
        {"bwdos130", "BW-DOS 1.30, ED 1040 sectors", 1040, 128, bwDos, B::Sparta, "DOS;DOS\\XBW130.DOS"},
        {"dos1", "Atari DOS 1.0, SD 720 sectors", 720, 128, Dos1, B::AtariDos1, "DOS.SYS"},
        {"dos2d64", "DOS II/D 6.4 plus, SD 720 sectors", 720, 128, Dos2, B::DosIID, "DOS.SYS"},
        {"dosxl230", "OSS DOS XL 2.30p, SD 720 sectors", 720, 128, Dos2, B::OssDos, "DOS.SYS"},
        {"dosxl230dd", "OSS DOS XL 2.30p, DD 720 x 256", 720, 256, Dos2, B::OssDos, "DOS.SYS"},
        {"osa12", "OSS OS/A+ 1.2e, SD 720 sectors", 720, 128, Dos2, B::OssDos, "DOS.SYS"},
        {"osa2", "OSS OS/A+ 2, SD 720 sectors", 720, 128, Dos2, B::OssDos, "DOS.SYS"},
        {"osapro212", "OSS OS/A+ Professional 2.12, SD 720 sectors", 720, 128, Dos2, B::OssDos, "DOS.SYS"},
        {"smartdos61", "SmartDOS 6.1d, SD 720 sectors", 720, 128, Dos2, B::OssDos, "DOS.SYS;DUP.SYS"},
        {"superdos29", "SuperDOS 2.9, DD 720 x 256", 720, 256, Dos2, B::Plain, "DOS.SYS;SDUP.SYS"},
        {"superdos43t", "SuperDOS 4.3T, ED 1040 sectors", 1040, 128, Dos25, B::Plain, "DOS.SYS;TDUP.SYS"},
        {"superdos51", "SuperDOS 5.1, SD 720 sectors", 720, 128, Dos2, B::Plain, "DOS.SYS;SDUP.SYS;AUX.SYS"},
        {"topdos11", "TOP-DOS 1.1, SD 720 sectors", 720, 128, Dos2, B::TopDos, "DOS.SYS;DUP.SYS"},
        {"topdos15", "TOP-DOS 1.5, SD 720 sectors", 720, 128, Dos2, B::Plain, "DOS.SYS;DUP.SYS"},
        {"ttdos15", "TT-DOS 1.5, SD 720 sectors", 720, 128, Dos2, B::Plain, "TTDOS.SYS"},
        {"turbodos25", "Turbo DOS 2.5, DD 720 x 256", 720, 256, Dos2, B::DosIID, "DOS.SYS"},
        {"turbodosxe", "Turbo DOS XE, ED 1040 sectors", 1040, 128, Dos25, B::Plain, "DOS.SYS;DUP.SYS"},
        {"xdos24", "XDOS 2.43N, SD 720 sectors", 720, 128, Dos2, B::XdosN, "DOS.SYS"},
        {"xdos24f", "XDOS 2.43F (high-speed SIO), SD 720 sectors", 720, 128, Dos2, B::XdosF, "DOS.SYS"},
        {"dosxe", "Atari DOS XE 1.00 master disk, SD 720 sectors (read-only)", 720, 128, dosXe, B::DosXe, "*"},
        {"dosxe360k", "Atari DOS XE 1.00 master disk, 1440 x 256 (read-only)", 1440, 256, dosXe, B::DosXe, "*"},
        {"freedosr", "Free DOS R (minimal, read only), SD 720 sectors", 720, 128, Dos2, B::BootDos, "", {1, false}},
        {"freedosrw", "Free DOS RW (minimal, read/write), SD 720 sectors", 720, 128, Dos2, B::BootDos, "", {1, true}},
        {"freedosr8", "Free DOS R8 (minimal, read only, 8 open files), SD 720 sectors", 720, 128, Dos2, B::BootDos, "", {8, false}},
        {"freedosrw8", "Free DOS RW8 (minimal, read/write, 8 open files), SD 720 sectors", 720, 128, Dos2, B::BootDos, "", {8, true}},
        {"freedosred", "Free DOS R (minimal, read only), ED 1040 sectors", 1040, 128, Dos25, B::BootDos, "", {1, false}},
        {"freedosrwed", "Free DOS RW (minimal, read/write), ED 1040 sectors", 1040, 128, Dos25, B::BootDos, "", {1, true}},
        {"freedosr8ed", "Free DOS R8 (minimal, read only, 8 open files), ED 1040 sectors", 1040, 128, Dos25, B::BootDos, "", {8, false}},
        {"freedosrw8ed", "Free DOS RW8 (minimal, read/write, 8 open files), ED 1040 sectors", 1040, 128, Dos25, B::BootDos, "", {8, true}},
        {"freedosr3", "Free DOS R3 (minimal, read only, 3 open files), SD 720 sectors", 720, 128, Dos2, B::BootDos, "", {3, false}},
        {"freedosrw3", "Free DOS RW3 (minimal, read/write, 3 open files), SD 720 sectors", 720, 128, Dos2, B::BootDos, "", {3, true}},
        {"freedosr3ed", "Free DOS R3 (minimal, read only, 3 open files), ED 1040 sectors", 1040, 128, Dos25, B::BootDos, "", {3, false}},
        {"freedosrw3ed", "Free DOS RW3 (minimal, read/write, 3 open files), ED 1040 sectors", 1040, 128, Dos25, B::BootDos, "", {3, true}},
        {"freedos2r_180k", "FreeDOS 2 R (minimal, read only), DD 720 x 256 (180K)", 720, 256, MyDos, B::BootDos, "", {1, false}},
        {"freedos2r_360k", "FreeDOS 2 R (minimal, read only), DD 1440 x 256 (360K)", 1440, 256, MyDos, B::BootDos, "", {1, false}},
        {"freedos2r_720k", "FreeDOS 2 R (minimal, read only), DD 2880 x 256 (720K)", 2880, 256, MyDos, B::BootDos, "", {1, false}},
        {"freedos2rw_180k", "FreeDOS 2 RW (minimal, read/write), DD 720 x 256 (180K)", 720, 256, MyDos, B::BootDos, "", {1, true}},
        {"freedos2rw_360k", "FreeDOS 2 RW (minimal, read/write), DD 1440 x 256 (360K)", 1440, 256, MyDos, B::BootDos, "", {1, true}},
        {"freedos2rw_720k", "FreeDOS 2 RW (minimal, read/write), DD 2880 x 256 (720K)", 2880, 256, MyDos, B::BootDos, "", {1, true}},
        {"freedos2r3_180k", "FreeDOS 2 R3 (minimal, read only, 3 open files), DD 720 x 256 (180K)", 720, 256, MyDos, B::BootDos, "", {3, false}},
        {"freedos2r3_360k", "FreeDOS 2 R3 (minimal, read only, 3 open files), DD 1440 x 256 (360K)", 1440, 256, MyDos, B::BootDos, "", {3, false}},
        {"freedos2r3_720k", "FreeDOS 2 R3 (minimal, read only, 3 open files), DD 2880 x 256 (720K)", 2880, 256, MyDos, B::BootDos, "", {3, false}},
        {"freedos2rw3_180k", "FreeDOS 2 RW3 (minimal, read/write, 3 open files), DD 720 x 256 (180K)", 720, 256, MyDos, B::BootDos, "", {3, true}},
        {"freedos2rw3_360k", "FreeDOS 2 RW3 (minimal, read/write, 3 open files), DD 1440 x 256 (360K)", 1440, 256, MyDos, B::BootDos, "", {3, true}},
        {"freedos2rw3_720k", "FreeDOS 2 RW3 (minimal, read/write, 3 open files), DD 2880 x 256 (720K)", 2880, 256, MyDos, B::BootDos, "", {3, true}},
        {"freedos2r8_180k", "FreeDOS 2 R8 (minimal, read only, 8 open files), DD 720 x 256 (180K)", 720, 256, MyDos, B::BootDos, "", {8, false}},
        {"freedos2r8_360k", "FreeDOS 2 R8 (minimal, read only, 8 open files), DD 1440 x 256 (360K)", 1440, 256, MyDos, B::BootDos, "", {8, false}},
        {"freedos2r8_720k", "FreeDOS 2 R8 (minimal, read only, 8 open files), DD 2880 x 256 (720K)", 2880, 256, MyDos, B::BootDos, "", {8, false}},
        {"freedos2rw8_180k", "FreeDOS 2 RW8 (minimal, read/write, 8 open files), DD 720 x 256 (180K)", 720, 256, MyDos, B::BootDos, "", {8, true}},
        {"freedos2rw8_360k", "FreeDOS 2 RW8 (minimal, read/write, 8 open files), DD 1440 x 256 (360K)", 1440, 256, MyDos, B::BootDos, "", {8, true}},
        {"freedos2rw8_720k", "FreeDOS 2 RW8 (minimal, read/write, 8 open files), DD 2880 x 256 (720K)", 2880, 256, MyDos, B::BootDos, "", {8, true}},
        {"freedosrw8hs", "Free DOS RW8 HS (RW8 with high-speed SIO), SD 720 sectors", 720, 128, Dos2, B::BootDos, "", {8, true}},
        {"freedosrw8edhs", "Free DOS RW8 HS (RW8 with high-speed SIO), ED 1040 sectors", 1040, 128, Dos25, B::BootDos, "", {8, true}},
        {"freedos2rw8_180khs", "FreeDOS 2 RW8 HS (RW8 with high-speed SIO), DD 720 x 256 (180K)", 720, 256, MyDos, B::BootDos, "", {8, true}},
        {"freedos2rw8_360khs", "FreeDOS 2 RW8 HS (RW8 with high-speed SIO), DD 1440 x 256 (360K)", 1440, 256, MyDos, B::BootDos, "", {8, true}},
        {"freedos2rw8_720khs", "FreeDOS 2 RW8 HS (RW8 with high-speed SIO), DD 2880 x 256 (720K)", 2880, 256, MyDos, B::BootDos, "", {8, true}},
    };
    // clang-format on
    return rows;
}

// Compares whole names without regard to letter case: "MyDOS455" finds mydos455, but "mydos" finds
// nothing although several names begin with it. The pointer leads into the static table, so the
// caller must not free it and may keep it. Its name field has the catalogue's spelling, which can
// differ from the one asked for; code that needs an exact match, such as the dialog's constructor,
// has to compare for itself.
const Template* findTemplate(const std::string& name) {
    const std::string wanted = upperCase(name);
    // Must stay a reference: with a copy, the address returned below would be that of a loop
    // variable that is already gone.
    for (const Template& row : templateCatalogue()) {
        // The first match wins, so two names that differ only in letter case would leave the later
        // row out of reach.
        if (upperCase(row.name) == wanted) return &row;
    }
    // An unknown name is not an error here; each caller decides. createFromTemplate throws
    // AtrError, while loadSettings puts the default name in its place. An empty name also ends
    // here, since no row has one.
    return nullptr;
}

}  // namespace atr
