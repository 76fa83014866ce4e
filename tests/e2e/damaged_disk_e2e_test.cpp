// Changes on damaged disks: a change that would write through a sector that some other structure
// owns is refused and leaves the image file as it was; one that can be made safely leaves a disk
// that lists and that the consistency checker accepts.
#include "image/disk_image.h"
#include "support/dos2_check.h"
#include "support/image_run.h"
#include "support/pattern_bytes.h"
#include "support/sparta_builder.h"
#include "support/sparta_check.h"

namespace atr::test {
namespace {

class DamagedDiskRun : public ImageRunTest {
protected:
    void hostFile(const std::string& name, const Bytes& bytes) { writeBytes(dir / name, bytes); }
    // Runs vorka and expects it to refuse with these errors, leaving the image untouched.
    void expectRefused(const std::vector<std::string>& arguments, const std::string& errors,
                       const std::string& name = "a.atr") {
        const Bytes before = imageBytes(name);
        const RunResult result = run(arguments);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, errors);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(imageBytes(name), before);
    }
};

// A free map that calls the boot sectors, the VTOC, the directories and every live file free:
// the new file must still go to sectors that nothing owns, and the map is mended on the way.
TEST_F(DamagedDiskRun, Dos2AllocationSkipsWhatTheLayoutAndLiveFilesOwn) {
    for (const Dos2Variant variant :
         {Dos2Variant::Dos1, Dos2Variant::Dos2, Dos2Variant::Dos25, Dos2Variant::MyDos}) {
        SCOPED_TRACE(static_cast<int>(variant));
        Dos2Builder disk(variant);
        std::vector<std::uint32_t> owned{1, 2, 3, 360, 361, 362, 363, 364, 365, 366, 367, 368};
        if (variant == Dos2Variant::MyDos) {
            const std::uint32_t first = disk.addDirectory("DIR");
            for (std::uint32_t s = first; s < first + 8; ++s)
                owned.push_back(s);
            disk.addFile("DIR\\IN.COM", patternBytes(400, 2));
            for (std::uint32_t s : disk.sectorsOf("DIR\\IN.COM"))
                owned.push_back(s);
        }
        disk.addFile("KEEP.COM", patternBytes(900, 1));
        for (std::uint32_t s : disk.sectorsOf("KEEP.COM"))
            owned.push_back(s);
        for (std::uint32_t s : owned)
            dos2SetFree(disk.image(), variant, s, true);
        dos2RecountFree(disk.image(), variant);
        // The total may not fall below the free count, or the disk would not be taken for DOS 2.
        std::uint8_t* vtoc = disk.sector(360).data();
        putLe16(vtoc + 1, std::max(le16(vtoc + 1), le16(vtoc + 3)));
        save(disk);
        hostFile("new.dat", patternBytes(5000, 3));

        const RunResult result = run({"a.atr", "-a", "new.dat"});
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(fileBytes("KEEP.COM"), patternBytes(900, 1));
        EXPECT_EQ(fileBytes("NEW.DAT"), patternBytes(5000, 3));
        if (variant == Dos2Variant::MyDos) {
            EXPECT_EQ(fileBytes("DIR\\IN.COM"), patternBytes(400, 2));
        }
        EXPECT_EQ(problems(), std::vector<std::string>{});
    }
}

// Slot 1 was never used and ends the directory; slot 2 behind it holds junk with impossible
// sector numbers. Taking slot 1 must not make the junk part of the directory.
TEST_F(DamagedDiskRun, Dos2NewEntryInANeverUsedSlotKeepsWhatLiesBehindItOut) {
    struct Case {
        Dos2Variant variant;
        std::vector<std::string> command;
        std::string added;
    };
    const Case cases[] = {
        {Dos2Variant::Dos2, {"-a", "new.dat"}, "NEW.DAT"},
        {Dos2Variant::MyDos, {"-k", "NEWDIR"}, "NEWDIR\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        Dos2Builder disk(c.variant);
        disk.addFile("A.COM", patternBytes(200, 1));
        std::uint8_t* junk = disk.sector(361).data() + 2 * 16;
        const Bytes junkEntry{0x42, 0xFF, 0xFF, 0xFF, 0xFF, 'J', 'U', 'N',
                              'K',  ' ',  ' ',  ' ',  ' ',  'D', 'A', 'T'};
        std::copy(junkEntry.begin(), junkEntry.end(), junk);
        save(disk);
        hostFile("new.dat", patternBytes(300, 2));

        std::vector<std::string> arguments{"a.atr"};
        arguments.insert(arguments.end(), c.command.begin(), c.command.end());
        const RunResult result = run(arguments);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(livePaths(), (std::vector<std::string>{"A.COM", c.added}));
        EXPECT_EQ(problems(), std::vector<std::string>{});
    }
}

// A file whose chain runs through a sector of directory DIR: nothing may be written through the
// shared sector, but the rest of the disk can still be changed.
TEST_F(DamagedDiskRun, Dos2CrossLinkedStructuresAreNotWrittenThrough) {
    Dos2Builder disk(Dos2Variant::MyDos);
    const std::uint32_t first = disk.addDirectory("DIR");
    disk.addFile("DIR\\IN.COM", patternBytes(100, 1));
    disk.addFile("X.COM", patternBytes(300, 2), {0, {30, first + 3, 31}});
    save(disk);
    hostFile("new.dat", patternBytes(300, 3));
    const std::string damage = "the disk is damaged: sector " + std::to_string(first + 3) +
                               " is used by both directory DIR and X.COM\n";

    expectRefused({"a.atr", "-p=DIR", "-a", "new.dat"}, "Error: new.dat: " + damage);
    expectRefused({"a.atr", "-m", "DIR\\IN.COM", "OUT.COM"}, "Error: " + damage);
    expectRefused({"a.atr", "-d", "X.COM"}, "Error: X.COM: " + damage);
    expectRefused({"a.atr", "-d", "DIR\\IN.COM"}, "Error: DIR\\IN.COM: " + damage);

    const std::vector<std::string> before = problems();
    const RunResult result = run({"a.atr", "-a", "new.dat"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(fileBytes("NEW.DAT"), patternBytes(300, 3));
    EXPECT_EQ(problems(), before);
}

// A deleted chain whose sectors a later file took: the VTOC calls them free, but they are owned
// by a live file, or name another file than the first sector does. Undeleting would cross-link.
TEST_F(DamagedDiskRun, Dos2UndeleteOfReusedSectorsIsRefused) {
    Dos2Builder disk(Dos2Variant::MyDos);
    disk.addDirectory("SUB");
    disk.addFile("GONE.COM", patternBytes(300, 1));  // slot 1, as SUB\NEW.COM below
    disk.addFile("LATER.COM", patternBytes(300, 2));
    disk.addFile("SUB\\PAD.COM", patternBytes(10, 4));
    const std::vector<std::uint32_t> goneSectors = disk.sectorsOf("GONE.COM");
    disk.deleteEntry("GONE.COM");
    disk.deleteEntry("LATER.COM");
    disk.addFile("SUB\\NEW.COM", patternBytes(100, 3), {0, {goneSectors[1]}});
    dos2SetFree(disk.image(), Dos2Variant::MyDos, goneSectors[1], true);
    dos2RecountFree(disk.image(), Dos2Variant::MyDos);
    // LATER.COM's middle sector once belonged to file 5, deleted since.
    std::uint8_t& link = disk.sector(disk.sectorsOf("LATER.COM")[1])[125];
    link = static_cast<std::uint8_t>(5 * 4 + (link & 0x03));
    save(disk);

    expectRefused({"a.atr", "-u", "GONE.COM"},
                  "Error: GONE.COM: cannot undelete, sectors were reused\n");
    expectRefused({"a.atr", "-u", "LATER.COM"},
                  "Error: LATER.COM: cannot undelete, sectors were reused\n");
}

class DamagedSpartaRun : public DamagedDiskRun {
protected:
    void save(const SpartaBuilder& disk) { writeBytes(dir / "s.atr", disk.atrBytes()); }
};

// Directory GAMES is two sectors long, and its map names the map sector itself as the second:
// rewriting the directory would write entries over its own map.
TEST_F(DamagedSpartaRun, DirectoryWhoseMapListsItselfIsNotRewritten) {
    SpartaBuilder disk(128, 720);
    disk.addDirectory("GAMES");
    for (int i = 1; i <= 6; ++i)
        disk.addFile("GAMES\\F" + std::to_string(i), Bytes(10, static_cast<std::uint8_t>(i)));
    const std::uint32_t map = disk.mapSectors("GAMES")[0];
    putLe16(disk.sector(map).data() + 6, map);
    save(disk);
    hostFile("new.dat", patternBytes(300, 3));
    const std::string damage = "the disk is damaged: sector " + std::to_string(map) +
                               " is used twice by directory GAMES\n";

    expectRefused({"s.atr", "-m", "GAMES\\F1", "G1"}, "Error: " + damage, "s.atr");
    expectRefused({"s.atr", "-p=GAMES", "-a", "new.dat"}, "Error: new.dat: " + damage, "s.atr");
    expectRefused({"s.atr", "-d", "GAMES\\F1"}, "Error: GAMES\\F1: " + damage, "s.atr");
}

// The boot sector's bitmap field points at the first data sector of BIG.DAT: every change of the
// bitmap would write into that file.
TEST_F(DamagedSpartaRun, BitmapInsideALiveFileIsNotWritten) {
    SpartaBuilder disk(128, 720);
    disk.addFile("BIG.DAT", patternBytes(1000, 1));
    disk.addFile("SMALL.DAT", patternBytes(10, 2));
    const std::uint32_t inside = disk.dataSectors("BIG.DAT")[0];
    putLe16(disk.sector(1).data() + 16, inside);
    save(disk);
    hostFile("new.dat", patternBytes(300, 3));
    const std::string damage = "the disk is damaged: sector " + std::to_string(inside) +
                               " is used by both the bitmap and BIG.DAT\n";

    expectRefused({"s.atr", "-d", "SMALL.DAT"}, "Error: SMALL.DAT: " + damage, "s.atr");
    expectRefused({"s.atr", "-a", "new.dat"}, "Error: new.dat: " + damage, "s.atr");
    expectRefused({"s.atr", "-k", "NEW"}, "Error: " + damage, "s.atr");
}

// What can be changed safely on a Sparta disk with a cross-linked file still can, and stays
// as consistent as it was.
TEST_F(DamagedSpartaRun, ChangesAwayFromTheDamageGoAhead) {
    SpartaBuilder disk(128, 720);
    disk.addDirectory("GAMES");
    disk.addFile("GAMES\\A.COM", patternBytes(100, 1));
    disk.addFile("B.COM", patternBytes(300, 2));
    // B.COM's last data sector is also GAMES's directory sector.
    const std::uint32_t shared = disk.dataSectors("GAMES")[0];
    const std::uint32_t bMap = disk.mapSectors("B.COM")[0];
    putLe16(disk.sector(bMap).data() + 4 + 2 * 2, shared);
    save(disk);
    hostFile("new.dat", patternBytes(300, 3));
    const std::string damage = "the disk is damaged: sector " + std::to_string(shared) +
                               " is used by both directory GAMES and B.COM\n";
    expectRefused({"s.atr", "-m", "GAMES\\A.COM", "C.COM"}, "Error: " + damage, "s.atr");
    expectRefused({"s.atr", "-d", "B.COM"}, "Error: B.COM: " + damage, "s.atr");

    DiskImage image;
    image.loadFile(dir / "s.atr");
    const std::vector<std::string> before = checkSpartaDisk(image);
    const RunResult result = run({"s.atr", "-a", "new.dat", "-k", "DEMO"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    image.loadFile(dir / "s.atr");
    EXPECT_EQ(checkSpartaDisk(image), before);
}

// A deleted file whose map was written over lists more sectors than its size needs: undeleting
// it would take sectors the file never had.
TEST_F(DamagedSpartaRun, UndeleteOfAMapWrittenOverIsRefused) {
    SpartaBuilder disk(128, 720);
    disk.addFile("KEEP.DAT", patternBytes(100, 1));
    disk.addFile("GONE.DAT", patternBytes(300, 2), {}, 0x10);
    putLe16(disk.sector(disk.mapSectors("GONE.DAT")[0]).data() + 4 + 3 * 2, 600);
    save(disk);

    expectRefused({"s.atr", "-u", "GONE.DAT"},
                  "Error: GONE.DAT: cannot undelete, sector map is broken\n", "s.atr");
}

}  // namespace
}  // namespace atr::test
