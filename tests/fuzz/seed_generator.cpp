// Writes the seeds of every fuzz target, made with the test fixture builders, into
// DIRECTORY/<target>/. Run at build time: fuzz_seed_generator DIRECTORY
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "image/bytes.h"
#include "nodos/nodos_builder.h"
#include "nodos/zx02_compress.h"
#include "support/atx_builder.h"
#include "support/cas_builder.h"
#include "support/dcm_builder.h"
#include "support/dos2_builder.h"
#include "support/dos4_builder.h"
#include "support/dosxe_builder.h"
#include "support/pattern_bytes.h"
#include "support/pro_builder.h"
#include "support/sparta_builder.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

namespace fs = std::filesystem;

// Files seeds under root/target/name. A seed written again under the same name replaces the old
// one, so the generator can run repeatedly into one directory.
class SeedWriter {
public:
    explicit SeedWriter(fs::path root) : root_(std::move(root)) {}

    void write(const std::string& target, const std::string& name, const Bytes& bytes) const {
        const fs::path directory = root_ / target;
        // Makes the root as well when it is missing, and does nothing when the directory is
        // already there.
        fs::create_directories(directory);
        std::ofstream stream(directory / name, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
    }
    void writeText(const std::string& target, const std::string& name,
                   const std::string& text) const {
        // The characters go out byte for byte, without a terminating zero, and the binary stream
        // leaves line ends as they are.
        write(target, name, Bytes(text.begin(), text.end()));
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

// Puts the same set of files on each variant, so that the seeds differ by format and not by
// content. DOS 2 keeps 125 data bytes in a 128-byte sector, so there 1000 bytes fill 8 sectors
// exactly, while 300 bytes leave the third partly used.
Bytes dos2Disk(Dos2Variant variant, std::uint16_t sectorSize, std::uint32_t sectorCount) {
    Dos2Builder disk(variant, sectorSize, sectorCount);
    disk.addFile("DOS.SYS", patternBytes(300, 1));
    disk.addFile("GAME.COM", patternBytes(1000, 2));
    disk.addFile("EMPTY.DAT", Bytes{});
    disk.addFile("GONE.TXT", patternBytes(200, 3));
    disk.deleteEntry("GONE.TXT");
    // The directory gives the engine fuzzer something to pick for its "add in a directory" change.
    if (variant == Dos2Variant::MyDos) {
        disk.addDirectory("GAMES");
        disk.addFile("GAMES\\PAC.COM", patternBytes(500, 4));
    }
    return disk.atrBytes();
}

// The 2000-byte file needs 16 sectors of 128 bytes or 8 of 256, so it spans several sectors at
// both sizes used here. TOOLS is added before the file whose path runs through it.
Bytes spartaDisk(std::uint16_t sectorSize, std::uint32_t sectorCount, std::uint8_t version) {
    SpartaBuilder disk(sectorSize, sectorCount, version);
    disk.volumeName("FUZZ");
    disk.addDirectory("TOOLS", {1994, 3, 7, 9, 5, 0});
    disk.addFile("TOOLS\\EDIT.COM", patternBytes(2000, 5), {1994, 3, 7, 9, 5, 0});
    disk.addFile("README.TXT", patternBytes(100, 6));
    disk.addFile("OLD.TXT", patternBytes(300, 7), {}, 0x10);
    return disk.atrBytes();
}

Bytes dos4Disk() {
    Dos4Builder disk(128, 720, 6, 66, 1);
    disk.addFile("GAME", "COM", patternBytes(1500, 8));
    disk.addFile("GONE", "", Bytes{2}, 0x80);
    return disk.image().toBytes();
}

Bytes dosXeDisk() {
    DosXeBuilder disk(256, 1440);
    disk.addFile(DosXeBuilder::rootCluster, "GAME", "COM", patternBytes(1500, 9));
    // The returned number is the parent for the next call, so the directory has to exist before
    // its file.
    const std::uint32_t sub = disk.addDirectory(DosXeBuilder::rootCluster, "SUB");
    disk.addFile(sub, "INNER", "TXT", patternBytes(300, 10));
    return disk.image().toBytes();
}

// Three tracks of 18 sectors, 54 in all, with sector numbers starting again at 1 on each track.
// The pattern number is n + track, so the same sector number holds different patterns on different
// tracks: sector 1 uses 1, 2 and 3.
Bytes atxDisk() {
    AtxBuilder atx(0);
    for (std::uint8_t track = 0; track < 3; ++track) {
        std::vector<AtxSector> sectors;
        for (std::uint8_t n = 1; n <= 18; ++n)
            sectors.push_back({n, 0, patternBytes(128, static_cast<std::uint8_t>(n + track))});
        atx.addTrack(track, sectors);
    }
    return atx.build();
}

Bytes casTape() {
    return CasBuilder()
        .file(patternBytes(400, 11))
        .turboPair(3, "GAME", 0x2000, 0x2000, patternBytes(200, 12))
        .build();
}

// The second segment puts 300 bytes at 0x3000, up to 0x312B, clear of the 8 bytes at 0x2000. Both
// the init and the run address point to the start of the first segment.
Bytes smallProgram() {
    return XexBuilder()
        .segment(0x2000, {0xA9, 0x00, 0x8D, 0xC6, 0x02, 0x4C, 0x00, 0x20})
        .init(0x2000)
        .segment(0x3000, patternBytes(300, 13))
        .run(0x2000)
        .bytes();
}

// The same disk packed by DiskComm, as a protected PRO image (a bad sector and a phantom), and
// as raw XFD sectors.
void writeArchiveSeeds(const SeedWriter& seeds) {
    Dos2Builder disk(Dos2Variant::Dos2, 128, 720);
    disk.addFile("GAME.COM", patternBytes(1000, 2));
    seeds.write("disk_image", "dos2.dcm", DcmBuilder::pack(disk.image()));
    ProBuilder protectedDisk(disk.image());
    // Both calls name sector 20 but give different patterns, 5 and 6, so its two versions can be
    // told apart.
    protectedDisk.sector(20, patternBytes(128, 5), ProBuilder::crcError)
        .phantom(20, patternBytes(128, 6));
    const Bytes pro = protectedDisk.build();
    seeds.write("disk_image", "protected.pro", pro);
    seeds.write("boot_fs", "protected.pro", pro);
    // Only the sectors, without a header: 720 * 128 = 92160 bytes. The seed's extension does not
    // reach the target, which gets bare bytes and tries its own list of names.
    seeds.write("disk_image", "dos2.xfd", disk.image().data);
}

void writeImageSeeds(const SeedWriter& seeds) {
    const Bytes dos2 = dos2Disk(Dos2Variant::Dos2, 128, 720);
    const Bytes mydos = dos2Disk(Dos2Variant::MyDos, 256, 720);
    const Bytes sparta = spartaDisk(128, 720, 0x20);
    for (const char* target : {"disk_image", "dos2_fs"}) {
        seeds.write(target, "dos2_sd.atr", dos2);
        seeds.write(target, "mydos_dd.atr", mydos);
    }
    seeds.write("dos2_fs", "dos1.atr", dos2Disk(Dos2Variant::Dos1, 128, 720));
    seeds.write("dos2_fs", "dos25_ed.atr", dos2Disk(Dos2Variant::Dos25, 128, 1040));
    seeds.write("dos2_fs", "litedos.atr", dos2Disk(Dos2Variant::LiteDos, 128, 720));
    // 2000 sectors go beyond 1023, the highest number that the 10-bit sector link of DOS 2 can
    // hold.
    seeds.write("dos2_fs", "mydos_big.atr", dos2Disk(Dos2Variant::MyDos, 128, 2000));
    for (const char* target : {"disk_image", "sparta_fs"})
        seeds.write(target, "sparta.atr", sparta);
    seeds.write("sparta_fs", "sparta_dd.atr", spartaDisk(256, 1440, 0x21));
    seeds.write("sparta_fs", "sparta11.atr", spartaDisk(128, 720, 0x11));
    seeds.write("dos4_fs", "dos4.atr", dos4Disk());
    seeds.write("dosxe_fs", "dosxe.atr", dosXeDisk());
    for (const char* target : {"disk_image", "boot_fs"}) {
        seeds.write(target, "disk.atx", atxDisk());
        seeds.write(target, "tape.cas", casTape());
    }
    writeArchiveSeeds(seeds);
}

// A NoDOS disk made by the builder itself, for the reader of such disks.
void writeNoDosSeed(const SeedWriter& seeds) {
    // The builder works on paths, so its input and output lie in the root for a while, outside the
    // target directories, and are removed at the end so that they are not left among the seeds.
    const fs::path program = seeds.root() / "seed.xex";
    const fs::path disk = seeds.root() / "seed_nodos.atr";
    // The unnamed stream closes at the end of this statement, so the whole program is on disk
    // before the builder opens it.
    std::ofstream(program, std::ios::binary)
        .write(reinterpret_cast<const char*>(smallProgram().data()),
               static_cast<std::streamsize>(smallProgram().size()));
    fs::remove(disk);
    // Naming the program twice makes a menu disk.
    buildNoDosDisk({program, program}, "", disk, NoDosOptions{});
    std::ifstream stream(disk, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    seeds.write("boot_fs", "nodos_menu.atr", bytes);
    seeds.write("disk_image", "nodos_menu.atr", bytes);
    fs::remove(program);
    fs::remove(disk);
}

void writeProgramSeeds(const SeedWriter& seeds) {
    const Bytes program = smallProgram();
    seeds.write("xex", "program.xex", program);
    seeds.write("xex", "markers.xex",
                XexBuilder().segment(0x0600, {0x60}).marker().segment(0x2000, {1, 2}).bytes());
    // The first byte is read bit by bit by the builder's target. 0x06 shows the loading picture
    // and flashes, 0x07 also packs, 0x16 adds the program a second time, and 0x87 is 0x07 with the
    // intro. 0x4E adds high speed to 0x06 and picks sector choice (0x4E >> 5) & 3 = 2, which is
    // 1040. The second byte, 0, leaves the loader page at 0.
    for (const std::uint8_t choice : {0x06, 0x07, 0x16, 0x87, 0x4E}) {
        Bytes seed = program;
        const Bytes options{choice, 0};
        seed.insert(seed.begin(), options.begin(), options.end());
        // The number appears in decimal, so 0x4E becomes options_78.bin.
        seeds.write("nodos_builder", "options_" + std::to_string(choice) + ".bin", seed);
    }
}

void writeTextSeeds(const SeedWriter& seeds) {
    seeds.writeText(
        "menu_text", "menu.txt",
        "Welcome to the games disk\n\xC3\xA9t\xC3\xA9 2024\n---\nPac-Man\nRiver Raid\n");
    seeds.writeText("menu_text", "titles_only.txt", "---\nOne\nTwo\n\n");
    std::string picture;
    // 24 lines, with text on row 10 only, counted from 0. The | stands in column 10 of that line,
    // which is cell 10 * 40 + 10 = 410 of a 40-column screen.
    for (int row = 0; row < 24; ++row)
        picture += row == 10 ? "  Loading |  [          ]\n" : "\n";
    seeds.writeText("loading_picture", "picture.txt", picture);
    seeds.writeText("loading_picture", "boxes.txt", "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\n|\n");
    // 960 bytes are 24 * 40, a full screen without line ends, unlike the two text seeds above.
    Bytes atascii(960, 0x20);
    atascii[5] = '|';
    seeds.write("loading_picture", "screen.bin", atascii);
    seeds.writeText("settings", "vorka.ini",
                    "[VORKA]\nShowDeleted=1\nKeepCase=0\nNewTemplate=dos25\nNoDosLoading=1\n"
                    "NoDosFlash=0\nNoDosPack=1\nNoDosHs=0\n[Other]\nKey=\"quoted\"\n");
    seeds.writeText("settings", "empty.ini", "");
}

// Gives the decoder packed data of different kinds: a short text that repeats "abra", a longer
// pattern and 900 copies of one byte. The last seed was not packed at all, so the decoder also
// starts from bytes that the compressor did not make.
void writeZx02Seeds(const SeedWriter& seeds) {
    const Bytes text = Bytes{'a', 'b', 'r', 'a', 'c', 'a', 'd', 'a', 'b', 'r', 'a'};
    seeds.write("zx02_decode", "text.zx02", zx02Compress(text));
    seeds.write("zx02_decode", "pattern.zx02", zx02Compress(patternBytes(700, 14)));
    seeds.write("zx02_decode", "runs.zx02", zx02Compress(Bytes(900, 0x55)));
    seeds.write("zx02_decode", "plain.bin", patternBytes(64, 15));
}

}  // namespace
}  // namespace atr::test

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_generator DIRECTORY\n");
        return 2;
    }
    const atr::test::SeedWriter seeds(argv[1]);
    // Must come before writeNoDosSeed, which writes straight into the root without creating it;
    // the first seed written here makes that directory.
    atr::test::writeImageSeeds(seeds);
    atr::test::writeNoDosSeed(seeds);
    atr::test::writeProgramSeeds(seeds);
    atr::test::writeTextSeeds(seeds);
    atr::test::writeZx02Seeds(seeds);
    return 0;
}
