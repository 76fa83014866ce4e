// Every refusal of every writable engine leaves the image byte-identical, however far the engine
// got before it gave up.
#include "fs/file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "fs/dos2/dos2_fs.h"
#include "fs/sparta/sparta_fs.h"
#include "support/dos2_builder.h"
#include "support/error_of.h"
#include "support/sparta_builder.h"

namespace atr::test {
namespace {

// The engine is built on the image member and goes on using it, so a Disk is handled through a
// unique_ptr and its image never moves. The image is declared first, so it is destroyed after the
// engine.
struct Disk {
    DiskImage image;
    std::unique_ptr<FileSystem> fs;  // on image
};
using MakeDisk = std::function<std::unique_ptr<Disk>()>;

// A change and the message it is refused with.
struct Attempt {
    const char* what;
    // A plain function pointer, so the lambdas in the tables cannot capture anything; whatever
    // they need they look up or build from the file system they are given.
    void (*change)(FileSystem&);
    // Compared as a whole, not as a prefix, so a row must spell out the name exactly where the
    // engine adds one.
    std::string message;
};
using Attempts = std::vector<Attempt>;

struct Refusal {
    std::string name;
    // A recipe rather than a disk: each refusal is tried on a newly built disk, and no row can see
    // what an earlier one did.
    MakeDisk disk;
    Attempt attempt;
};
using Table = std::vector<Refusal>;

// Rows share the recipe, and their names read like "DOS 2.5: delete a locked file", which is what
// a failing test shows.
void addAttempts(Table& table, const std::string& label, const MakeDisk& disk,
                 const Attempts& attempts) {
    for (const Attempt& attempt : attempts)
        table.push_back({label + ": " + attempt.what, disk, attempt});
}

// The deleted flag is part of the search because the busy disks hold GONE.DAT twice, once live and
// once deleted; the path alone would return whichever is listed first.
DirEntry entryOf(FileSystem& fs, const std::string& path, bool deleted = false) {
    for (const DirEntry& entry : fs.listDirectory(true)) {
        if (entry.path == path && entry.isDeleted == deleted) return entry;
    }
    // Thrown inside the attempt, so an entry missing from the setup fails the test instead of
    // passing as a refusal.
    throw AtrError("test: no entry " + path);
}

// More than the disk holds, whatever it frees first.
Bytes moreThanFits(const FileSystem& fs) {
    // The 100 extra sectors cover what a replacement gives back: OLD.DAT has 1000 bytes, which is
    // 8 sectors at 125 bytes each. The product is computed as size_t, not in 32 bits.
    return Bytes(std::size_t{fs.freeSectors() + 100} * fs.bytesPerDataSector(), 0x5A);
}

// Ten bytes fit in one sector, so a refusal here comes from the name, the directory or the lock
// and not from the size of the data.
void writeNamed(FileSystem& fs, const std::string& dirPath, const std::string& name) {
    fs.writeFile(dirPath, name, Bytes(10, 1), {});
}

void makeDirectoryD(FileSystem& fs) {
    fs.makeDirectory("", "D", {});
}

// What both families refuse alike on their busy disks (busyDos2, busySparta): OLD.DAT and B.DAT
// live, LOCKED.COM locked, GONE.DAT deleted beside a live GONE.DAT, REUSED.DAT deleted with its
// sectors in use again.
Attempts busyDiskAttempts() {
    // Keep the "replace, then disk full" row first: addSpartaRefusals takes front() to repeat just
    // that one with 256-byte sectors. The rows that go through entryOf need their files on the
    // disk in the state named above.
    return {
        {"replace, then disk full",
         [](FileSystem& fs) { fs.writeFile("", "OLD.DAT", moreThanFits(fs), {}); }, "disk full"},
        {"new file, disk full",
         [](FileSystem& fs) { fs.writeFile("", "NEW.DAT", moreThanFits(fs), {}); }, "disk full"},
        {"replace a locked file", [](FileSystem& fs) { writeNamed(fs, "", "LOCKED.COM"); },
         "file is locked: LOCKED.COM"},
        {"delete a locked file", [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "LOCKED.COM")); },
         "file is locked: LOCKED.COM"},
        {"rename onto a name in use",
         [](FileSystem& fs) { fs.renameFile(entryOf(fs, "OLD.DAT"), "B.DAT"); },
         "a file with this name exists: B.DAT"},
        {"undelete beside a live file",
         [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "GONE.DAT", true)); },
         "a file with this name exists"},
        {"undelete reused sectors",
         [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "REUSED.DAT", true)); },
         "cannot undelete, sectors were reused"},
        {"delete a deleted file",
         [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "REUSED.DAT", true)); },
         "file already deleted"},
        {"undelete a live file", [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "OLD.DAT")); },
         "file is not deleted"},
    };
}

// On busy disks that also hold the directory TOOLS with TOOLS\IN.DAT.
Attempts directoryAttempts() {
    // TOOLS must hold a file, or deleting it would be a legal change. The NEW written to NOWHERE
    // has a good name, so only the directory can be at fault.
    return {
        {"write into a missing directory", [](FileSystem& fs) { writeNamed(fs, "NOWHERE", "NEW"); },
         "directory not found: NOWHERE"},
        {"make a directory over a file",
         [](FileSystem& fs) { fs.makeDirectory("", "OLD.DAT", {}); },
         "a file with this name exists: OLD.DAT"},
        {"replace a directory", [](FileSystem& fs) { writeNamed(fs, "", "TOOLS"); },
         "a directory with this name exists: TOOLS"},
        {"delete a directory in use", [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "TOOLS")); },
         "directory not empty"},
    };
}

// Every change of a read-only volume but making a directory.
Attempts readOnlyAttempts(const std::string& message) {
    // Each row would be a plausible change on a writable disk, so the read-only state is what
    // stops it. Making a directory is left to the callers because the answer differs: an unknown
    // VTOC is refused for having no subdirectories, SpartaDOS 1.1 for being read-only.
    return {
        {"write", [](FileSystem& fs) { writeNamed(fs, "", "NEW"); }, message},
        {"delete", [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "OLD.DAT")); }, message},
        {"undelete", [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "GONE.DAT", true)); },
         message},
        {"rename", [](FileSystem& fs) { fs.renameFile(entryOf(fs, "OLD.DAT"), "NEW"); }, message},
        {"clear", [](FileSystem& fs) { fs.clearFreeSpace(); }, message},
    };
}

// --- DOS 2 family -------------------------------------------------------------------------------

struct Dos2Kind {
    const char* name;
    Dos2Variant variant;
    std::uint16_t sectorSize;
    std::uint32_t sectorCount;
    std::uint32_t clusterSize;
    // FreeDOS 2 has no variant of its own: it runs as MyDos with this flag set on the engine.
    bool freeDos2;
    // True for the two MyDOS rows only. FreeDOS 2 shares their variant but is tested as a DOS
    // without subdirectories.
    bool hasDirectories() const { return variant == Dos2Variant::MyDos && !freeDos2; }
};

// The builder writes 16-bit links above 1023 sectors, as FreeDOS 2 always does.
constexpr Dos2Kind dos2Kinds[] = {
    {"DOS 1", Dos2Variant::Dos1, 128, 720, 1, false},
    {"DOS 2", Dos2Variant::Dos2, 128, 720, 1, false},
    {"DOS 2.5", Dos2Variant::Dos25, 128, 1040, 1, false},
    {"MyDOS", Dos2Variant::MyDos, 128, 720, 1, false},
    {"MyDOS 16-bit links", Dos2Variant::MyDos, 256, 2000, 1, false},
    {"LiteDOS", Dos2Variant::LiteDos, 128, 720, 2, false},
    {"FreeDOS 2", Dos2Variant::MyDos, 128, 1040, 1, true},
};

using Dos2Setup = std::function<void(Dos2Builder&)>;

MakeDisk dos2Disk(const Dos2Kind& kind, const Dos2Setup& setup) {
    // Captured by value, since the recipe runs long after the caller has returned;
    // addUnknownVtocRefusals even passes a local kind.
    return [kind, setup] {
        Dos2Builder builder(kind.variant, kind.sectorSize, kind.sectorCount, kind.clusterSize);
        setup(builder);
        auto disk = std::make_unique<Disk>();
        // The image has to be in its final place before the engine is constructed on it.
        disk->image = builder.image();
        auto fs = std::make_unique<Dos2Fs>(disk->image, kind.variant);
        // Set while the pointer still has the concrete type; after the move below only the
        // FileSystem interface is left.
        fs->isFreeDos2 = kind.freeDos2;
        disk->fs = std::move(fs);
        return disk;
    };
}

// See busyDiskAttempts; BROKEN.DAT is deleted with a first sector off the disk. Entries are
// deleted last, as the builder fills deleted slots first.
void busyDos2(Dos2Builder& disk, bool withDirectory) {
    disk.addFile("OLD.DAT", Bytes(1000, 1));
    disk.addFile("B.DAT", Bytes(10, 2));
    disk.addFile("LOCKED.COM", Bytes(10, 3));
    // Adds the lock bit and keeps the other flags, so the file stays live.
    disk.entry("LOCKED.COM")[0] |= 0x20;
    disk.addFile("GONE.DAT", Bytes(10, 4));
    disk.addFile("GONE.DAT", Bytes(10, 5));  // the builder now knows this one by the name
    disk.addFile("REUSED.DAT", Bytes(10, 6));
    disk.addFile("BROKEN.DAT", Bytes(10, 7));
    if (withDirectory) {
        disk.addDirectory("TOOLS");
        disk.addFile("TOOLS\\IN.DAT", Bytes(10, 8));
    }
    // Deletes the second GONE.DAT, the one the builder finds by name; the first stays live and
    // blocks the undelete.
    disk.deleteEntry("GONE.DAT");
    disk.deleteEntry("BROKEN.DAT");
    // Sector 65535 lies beyond every disk in dos2Kinds, the largest of which has 2000 sectors.
    putLe16(disk.entry("BROKEN.DAT") + 3, 0xFFFF);  // +3 first sector
    disk.entry("REUSED.DAT")[0] = 0x80;             // deleted, its sectors still marked used
}

// Files until the builder finds no slot (LiteDOS roots differ in size).
void fullDos2Directory(Dos2Builder& disk) {
    // The builder's exception is the normal way out; 1000 is only an upper bound. One-byte files
    // use as little space as possible, so slots run out before sectors.
    try {
        for (int n = 0; n < 1000; ++n)
            disk.addFile("F" + std::to_string(n), Bytes(1, 1));
    } catch (const std::runtime_error&) {
    }
}

// Fewer than 8 free sectors, all in one run at the end of the disk.
void nearlyFullDos2(Dos2Builder& disk) {
    // The engine is opened only to ask for the free space. With 700 sectors free, BIG fills 695
    // and leaves 5, too few for the 8 a directory needs.
    const auto fs = disk.open();
    disk.addFile("BIG", Bytes(std::size_t{fs->freeSectors() - 5} * fs->bytesPerDataSector(), 1));
}

void addDos2Refusals(Table& table, const Dos2Kind& kind) {
    // Decides both what goes on the busy disk and which rows follow, so that rows about TOOLS are
    // added only where TOOLS exists.
    const bool directories = kind.hasDirectories();
    const MakeDisk busy =
        dos2Disk(kind, [directories](Dos2Builder& b) { busyDos2(b, directories); });
    addAttempts(table, kind.name, busy, busyDiskAttempts());
    // Kept out of busyDiskAttempts because SpartaDOS words the same refusal differently, as a
    // broken map.
    addAttempts(table, kind.name, busy,
                {{"undelete a broken chain",
                  [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "BROKEN.DAT", true)); },
                  "cannot undelete, sector chain is broken"}});
    addAttempts(
        table, kind.name, dos2Disk(kind, fullDos2Directory),
        {{"directory full", [](FileSystem& fs) { writeNamed(fs, "", "NEW"); }, "directory full"}});
    if (!directories) {
        const std::string flat = "this DOS has no subdirectories";
        addAttempts(table, kind.name, busy,
                    {{"write into a directory",
                      [](FileSystem& fs) { writeNamed(fs, "NOWHERE", "NEW"); }, flat},
                     {"make a directory", makeDirectoryD, flat}});
        // The directory rows below need TOOLS, which the busy disk of a flat DOS does not have.
        return;
    }
    addAttempts(table, kind.name, busy, directoryAttempts());
    addAttempts(table, kind.name, dos2Disk(kind, nearlyFullDos2),
                {{"make a directory, no room", makeDirectoryD,
                  "disk full (a directory needs 8 contiguous sectors)"}});
}

// Kept apart from dos2Kinds because the engine refuses every write here, so the messages of the
// writable kinds would not match.
void addUnknownVtocRefusals(Table& table) {
    const Dos2Kind kind{"unknown VTOC", Dos2Variant::UnknownVtoc, 128, 720, 1, false};
    const MakeDisk busy = dos2Disk(kind, [](Dos2Builder& b) { busyDos2(b, false); });
    addAttempts(table, kind.name, busy,
                readOnlyAttempts("unknown VTOC format, the disk is read-only"));
    addAttempts(table, kind.name, busy,
                {{"make a directory", makeDirectoryD, "this DOS has no subdirectories"}});
}

// --- SpartaDOS ----------------------------------------------------------------------------------

using SpartaSetup = std::function<void(SpartaBuilder&)>;

MakeDisk spartaDisk(const SpartaSetup& setup, std::uint16_t sectorSize = 128,
                    std::uint32_t sectorCount = 720, std::uint8_t version = 0x20) {
    // Copies all parameters into the recipe, which runs after this function has returned.
    return [=] {
        SpartaBuilder builder(sectorSize, sectorCount, version);
        setup(builder);
        auto disk = std::make_unique<Disk>();
        disk->image = builder.image();
        disk->fs = std::make_unique<SpartaFs>(disk->image);
        return disk;
    };
}

// See busyDiskAttempts; the live GONE.DAT is LIVE.DAT renamed in place, and BROKEN.DAT's first
// map lies off the disk.
void busySparta(SpartaBuilder& disk) {
    disk.addFile("OLD.DAT", Bytes(1000, 1));
    disk.addFile("B.DAT", Bytes(10, 2));
    // Status 0x09 is a live entry (0x08) with the lock bit (0x01); the 0x10 used below marks a
    // deleted one.
    disk.addFile("LOCKED.COM", Bytes(10, 3), {}, 0x09);
    disk.addDirectory("TOOLS");
    disk.addFile("TOOLS\\IN.DAT", Bytes(10, 4));
    disk.addFile("GONE.DAT", Bytes(10, 5), {}, 0x10);
    disk.addFile("LIVE.DAT", Bytes(10, 6));
    const std::string gone = "GONE    DAT";
    // The name starts at byte 6 of an entry and takes 11 bytes, padded to 8 + 3 without a dot, so
    // the string must keep its exact width.
    disk.patchEntry("LIVE.DAT", 6, Bytes(gone.begin(), gone.end()));
    disk.addFile("REUSED.DAT", Bytes(10, 7), {}, 0x10);
    // The file has ten bytes and so a single data sector; marking it used is enough to make the
    // file count as overwritten.
    disk.setFree(disk.dataSectors("REUSED.DAT")[0], false);
    disk.addFile("BROKEN.DAT", Bytes(10, 8), {}, 0x10);
    // Bytes 1 and 2 hold the number of the first map sector, here 65535 on a disk of at most 1440
    // sectors.
    disk.patchEntry("BROKEN.DAT", 1, {0xFF, 0xFF});
}

// The bitmap calls a sector of OLD.DAT free: a write first claims it back, a change of its own.
void spartaWithLooseBitmap(SpartaBuilder& disk) {
    busySparta(disk);
    // The refusal must therefore undo the repair too and bring the wrong bit back, or the image
    // would differ.
    disk.setFree(disk.dataSectors("OLD.DAT")[0], true);
}

void fullSpartaDirectory(SpartaBuilder& disk) {
    disk.addDirectory("BIG");
    // The header and each entry take 23 bytes: 65513 / 23 gives 2848 entries, 65527 bytes with the
    // header. One more would make 65550, above the 65535 that 16 bits can hold.
    const int entries = (65536 - 23) / 23;  // the most a directory's length field can say
    // The entries are deleted and empty, yet the row expects "directory full": a deleted slot here
    // does not make room for a new name.
    for (int i = 0; i < entries; ++i)
        disk.addFile("BIG\\G" + std::to_string(i), {}, {}, 0x10);
}

void threeFreeSectors(SpartaBuilder& disk) {
    // Fits only the 100-sector disk of its row, where nothing but sectors 98 to 100 can still be
    // free.
    for (std::uint32_t n = 4; n <= 97; ++n)
        disk.setFree(n, false);
}

void loopingMap(SpartaBuilder& disk) {
    busySparta(disk);
    // Looked up after busySparta, as the map sector exists only once B.DAT is on the disk.
    // Following the links without a check would never end.
    const std::uint32_t map = disk.mapSectors("B.DAT")[0];
    putLe16(disk.sector(map).data(), map);  // +0 next map: itself
}

void directoryOffTheDisk(SpartaBuilder& disk) {
    busySparta(disk);
    // TOOLS keeps a readable map and its entry in the root; only its contents are out of reach, at
    // sector 61440 of 720.
    putLe16(disk.sector(disk.mapSectors("TOOLS")[0]).data() + 4, 0xF000);  // +4 first data
}

void addSpartaRefusals(Table& table) {
    const std::string label = "SpartaDOS";
    const MakeDisk busy = spartaDisk(busySparta);
    addAttempts(table, label, busy, busyDiskAttempts());
    addAttempts(table, label, busy, directoryAttempts());
    addAttempts(table, label, busy,
                {{"undelete a broken map",
                  [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "BROKEN.DAT", true)); },
                  "cannot undelete, sector map is broken"}});
    addAttempts(table, label + " 256-byte sectors", spartaDisk(busySparta, 256, 1440),
                {busyDiskAttempts().front()});
    addAttempts(
        table, label, spartaDisk(spartaWithLooseBitmap),
        {{"bitmap repaired, then disk full",
          [](FileSystem& fs) { fs.writeFile("", "NEW.DAT", moreThanFits(fs), {}); }, "disk full"}});
    // The large disk has ample room for the 65527-byte directory, so the length limit is met and
    // not a lack of sectors.
    addAttempts(table, label, spartaDisk(fullSpartaDirectory, 256, 8000),
                {{"directory full", [](FileSystem& fs) { writeNamed(fs, "BIG", "NEW"); },
                  "directory full"}});
    addAttempts(table, label, spartaDisk(threeFreeSectors, 128, 100),
                {{"make a directory, no room", makeDirectoryD, "disk full"}});
    addAttempts(
        table, label, spartaDisk(loopingMap),
        {{"delete through a looping map",
          [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "B.DAT")); }, "damaged sector map"}});
    // With TOOLS unreadable nobody can tell which sectors its files use, so clearing the free ones
    // has to stop.
    addAttempts(
        table, label, spartaDisk(directoryOffTheDisk),
        {{"clear with a directory off the disk", [](FileSystem& fs) { fs.clearFreeSpace(); },
          "the disk is damaged: directory TOOLS cannot be read"}});
    const std::string readOnly = "SpartaDOS 1.1 disks are read-only";
    // The same files as on the writable disk, so entryOf finds its entries and the version alone
    // causes the refusals.
    const MakeDisk version11 = spartaDisk(busySparta, 128, 720, 0x11);
    addAttempts(table, label + " 1.1", version11, readOnlyAttempts(readOnly));
    addAttempts(table, label + " 1.1", version11, {{"make a directory", makeDirectoryD, readOnly}});
}

// Only recipes are collected here; no disk is built until the test calls them.
Table everyRefusal() {
    Table table;
    for (const Dos2Kind& kind : dos2Kinds)
        addDos2Refusals(table, kind);
    addUnknownVtocRefusals(table);
    addSpartaRefusals(table);
    return table;
}

TEST(FileSystemRollback, EveryRefusalLeavesTheImageByteIdentical) {
    for (const Refusal& refusal : everyRefusal()) {
        SCOPED_TRACE(refusal.name);
        const auto disk = refusal.disk();
        // Taken after the engine was opened, so only what the refused change does is measured.
        const Bytes before = disk->image.toBytes();
        // A wrong message does not end the loop: the image is still compared, and the remaining
        // refusals still run.
        EXPECT_EQ(errorOf([&] { refusal.attempt.change(*disk->fs); }), refusal.attempt.message);
        EXPECT_EQ(disk->image.toBytes(), before);
    }
}

}  // namespace
}  // namespace atr::test
