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

struct Disk {
    DiskImage image;
    std::unique_ptr<FileSystem> fs;  // on image
};

struct Refusal {
    std::string name;
    std::function<std::unique_ptr<Disk>()> disk;
    std::function<void(FileSystem&)> change;
    std::string message;
};

DirEntry entryOf(FileSystem& fs, const std::string& path, bool deleted = false) {
    for (const DirEntry& entry : fs.listDirectory(true)) {
        if (entry.path == path && entry.isDeleted == deleted) return entry;
    }
    throw AtrError("test: no entry " + path);
}

// More than the disk holds, whatever it frees first.
Bytes moreThanFits(const FileSystem& fs) {
    return Bytes(std::size_t{fs.freeSectors() + 100} * fs.bytesPerDataSector(), 0x5A);
}

void writeNamed(FileSystem& fs, const std::string& dirPath, const std::string& name) {
    fs.writeFile(dirPath, name, Bytes(10, 1), {});
}

// --- DOS 2 family -------------------------------------------------------------------------------

struct Dos2Kind {
    const char* name;
    Dos2Variant variant;
    std::uint16_t sectorSize;
    std::uint32_t sectorCount;
    std::uint32_t clusterSize;
    bool freeDos2;
    bool hasDirectories() const { return variant == Dos2Variant::MyDos && !freeDos2; }
};

constexpr Dos2Kind dos2Kinds[] = {
    {"DOS 1", Dos2Variant::Dos1, 128, 720, 1, false},
    {"DOS 2", Dos2Variant::Dos2, 128, 720, 1, false},
    {"DOS 2.5", Dos2Variant::Dos25, 128, 1040, 1, false},
    {"MyDOS", Dos2Variant::MyDos, 128, 720, 1, false},
    {"MyDOS 16-bit links", Dos2Variant::MyDos, 256, 2000, 1, false},
    {"LiteDOS", Dos2Variant::LiteDos, 128, 720, 2, false},
    {"FreeDOS 2", Dos2Variant::MyDos, 128, 1040, 1,
     true},  // 16-bit links, as the builder writes above 1023
};

using Dos2Setup = std::function<void(Dos2Builder&)>;

std::unique_ptr<Disk> dos2Disk(const Dos2Kind& kind, const Dos2Setup& setup) {
    Dos2Builder builder(kind.variant, kind.sectorSize, kind.sectorCount, kind.clusterSize);
    setup(builder);
    auto disk = std::make_unique<Disk>();
    disk->image = builder.image();
    auto fs = std::make_unique<Dos2Fs>(disk->image, kind.variant);
    fs->isFreeDos2 = kind.freeDos2;
    disk->fs = std::move(fs);
    return disk;
}

// Live, locked and deleted files for each refusal: a deleted GONE.DAT beside a live one, a
// deleted REUSED.DAT whose sectors the map still calls used, a deleted BROKEN.DAT whose chain
// leaves the disk. Entries are deleted last, as the builder fills deleted slots first.
void busyDos2(Dos2Builder& disk, bool withDirectory) {
    disk.addFile("OLD.DAT", Bytes(1000, 1));
    disk.addFile("B.DAT", Bytes(10, 2));
    disk.addFile("LOCKED.COM", Bytes(10, 3));
    disk.entry("LOCKED.COM")[0] |= 0x20;
    disk.addFile("GONE.DAT", Bytes(10, 4));
    disk.addFile("GONE.DAT", Bytes(10, 5));  // the builder now knows this one by the name
    disk.addFile("REUSED.DAT", Bytes(10, 6));
    disk.addFile("BROKEN.DAT", Bytes(10, 7));
    if (withDirectory) {
        disk.addDirectory("GAMES");
        disk.addFile("GAMES\\IN.DAT", Bytes(10, 8));
    }
    disk.deleteEntry("GONE.DAT");
    disk.deleteEntry("BROKEN.DAT");
    putLe16(disk.entry("BROKEN.DAT") + 3, 0xFFFF);  // +3 first sector
    disk.entry("REUSED.DAT")[0] = 0x80;
}

// Files until the builder finds no slot (LiteDOS roots differ in size).
void fullDos2Directory(Dos2Builder& disk) {
    try {
        for (int n = 0; n < 1000; ++n)
            disk.addFile("F" + std::to_string(n), Bytes(1, 1));
    } catch (const std::runtime_error&) {
    }
}

// Fewer than 8 free sectors, all in one run at the end of the disk.
void nearlyFullDos2(Dos2Builder& disk) {
    const auto fs = disk.open();
    disk.addFile("BIG", Bytes(std::size_t{fs->freeSectors() - 5} * fs->bytesPerDataSector(), 1));
}

void addDos2Refusals(std::vector<Refusal>& table, const Dos2Kind& kind) {
    const bool directories = kind.hasDirectories();
    const auto busy = [kind, directories] {
        return dos2Disk(kind, [directories](Dos2Builder& b) { busyDos2(b, directories); });
    };
    const auto add = [&](const std::string& what, std::function<std::unique_ptr<Disk>()> disk,
                         std::function<void(FileSystem&)> change, const std::string& message) {
        table.push_back(
            {std::string(kind.name) + ": " + what, std::move(disk), std::move(change), message});
    };
    add(
        "replace, then disk full", busy,
        [](FileSystem& fs) { fs.writeFile("", "OLD.DAT", moreThanFits(fs), {}); }, "disk full");
    add(
        "new file, disk full", busy,
        [](FileSystem& fs) { fs.writeFile("", "NEW.DAT", moreThanFits(fs), {}); }, "disk full");
    add(
        "directory full", [kind] { return dos2Disk(kind, fullDos2Directory); },
        [](FileSystem& fs) { writeNamed(fs, "", "NEW"); }, "directory full");
    add(
        "replace a locked file", busy, [](FileSystem& fs) { writeNamed(fs, "", "LOCKED.COM"); },
        "file is locked: LOCKED.COM");
    add(
        "delete a locked file", busy,
        [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "LOCKED.COM")); },
        "file is locked: LOCKED.COM");
    add(
        "rename onto a name in use", busy,
        [](FileSystem& fs) { fs.renameFile(entryOf(fs, "OLD.DAT"), "B.DAT"); },
        "a file with this name exists: B.DAT");
    add(
        "undelete beside a live file", busy,
        [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "GONE.DAT", true)); },
        "a file with this name exists");
    add(
        "undelete reused sectors", busy,
        [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "REUSED.DAT", true)); },
        "cannot undelete, sectors were reused");
    add(
        "undelete a broken chain", busy,
        [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "BROKEN.DAT", true)); },
        "cannot undelete, sector chain is broken");
    add(
        "delete a deleted file", busy,
        [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "GONE.DAT", true)); },
        "file already deleted");
    add(
        "undelete a live file", busy,
        [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "OLD.DAT")); }, "file is not deleted");
    add(
        "write into a missing directory", busy,
        [](FileSystem& fs) { writeNamed(fs, "NOWHERE", "NEW"); },
        directories ? "directory not found: NOWHERE" : "this DOS has no subdirectories");
    if (!directories) {
        add(
            "make a directory", busy, [](FileSystem& fs) { fs.makeDirectory("", "D", {}); },
            "this DOS has no subdirectories");
        return;
    }
    add(
        "make a directory over a file", busy,
        [](FileSystem& fs) { fs.makeDirectory("", "OLD.DAT", {}); },
        "a file with this name exists: OLD.DAT");
    add(
        "replace a directory", busy, [](FileSystem& fs) { writeNamed(fs, "", "GAMES"); },
        "a directory with this name exists: GAMES");
    add(
        "delete a directory in use", busy,
        [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "GAMES")); }, "directory not empty");
    add(
        "make a directory, no room", [kind] { return dos2Disk(kind, nearlyFullDos2); },
        [](FileSystem& fs) { fs.makeDirectory("", "D", {}); },
        "disk full (a directory needs 8 contiguous sectors)");
}

void addUnknownVtocRefusals(std::vector<Refusal>& table) {
    const Dos2Kind kind{"unknown VTOC", Dos2Variant::UnknownVtoc, 128, 720, 1, false};
    const auto busy = [kind] { return dos2Disk(kind, [](Dos2Builder& b) { busyDos2(b, false); }); };
    const std::string readOnly = "unknown VTOC format, the disk is read-only";
    const std::pair<const char*, std::function<void(FileSystem&)>> changes[] = {
        {"write", [](FileSystem& fs) { writeNamed(fs, "", "NEW"); }},
        {"delete", [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "OLD.DAT")); }},
        {"undelete", [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "GONE.DAT", true)); }},
        {"rename", [](FileSystem& fs) { fs.renameFile(entryOf(fs, "OLD.DAT"), "NEW"); }},
        {"clear", [](FileSystem& fs) { fs.clearFreeSpace(); }},
    };
    for (const auto& [what, change] : changes)
        table.push_back({std::string("unknown VTOC: ") + what, busy, change, readOnly});
    table.push_back({"unknown VTOC: make a directory", busy,
                     [](FileSystem& fs) { fs.makeDirectory("", "D", {}); },
                     "this DOS has no subdirectories"});
}

// --- SpartaDOS ----------------------------------------------------------------------------------

using SpartaSetup = std::function<void(SpartaBuilder&)>;

std::unique_ptr<Disk> spartaDisk(const SpartaSetup& setup, std::uint16_t sectorSize = 128,
                                 std::uint32_t sectorCount = 720, std::uint8_t version = 0x20) {
    SpartaBuilder builder(sectorSize, sectorCount, version);
    setup(builder);
    auto disk = std::make_unique<Disk>();
    disk->image = builder.image();
    disk->fs = std::make_unique<SpartaFs>(disk->image);
    return disk;
}

// As busyDos2; here the live GONE.DAT is LIVE.DAT renamed in place, and BROKEN.DAT's first map
// lies off the disk.
void busySparta(SpartaBuilder& disk) {
    disk.addFile("OLD.DAT", Bytes(1000, 1));
    disk.addFile("B.DAT", Bytes(10, 2));
    disk.addFile("LOCKED.COM", Bytes(10, 3), {}, 0x09);
    disk.addDirectory("TOOLS");
    disk.addFile("TOOLS\\IN.DAT", Bytes(10, 4));
    disk.addFile("GONE.DAT", Bytes(10, 5), {}, 0x10);
    disk.addFile("LIVE.DAT", Bytes(10, 6));
    const std::string gone = "GONE    DAT";
    disk.patchEntry("LIVE.DAT", 6, Bytes(gone.begin(), gone.end()));
    disk.addFile("REUSED.DAT", Bytes(10, 7), {}, 0x10);
    disk.setFree(disk.dataSectors("REUSED.DAT")[0], false);
    disk.addFile("BROKEN.DAT", Bytes(10, 8), {}, 0x10);
    disk.patchEntry("BROKEN.DAT", 1, {0xFF, 0xFF});
}

// The bitmap calls a sector of OLD.DAT free: a write first claims it back, a change of its own.
void spartaWithLooseBitmap(SpartaBuilder& disk) {
    busySparta(disk);
    disk.setFree(disk.dataSectors("OLD.DAT")[0], true);
}

void fullSpartaDirectory(SpartaBuilder& disk) {
    disk.addDirectory("BIG");
    const int entries = (65536 - 23) / 23;  // the most a directory's length field can say
    for (int i = 0; i < entries; ++i)
        disk.addFile("BIG\\G" + std::to_string(i), {}, {}, 0x10);
}

void addSpartaRefusals(std::vector<Refusal>& table) {
    const auto busy = [] { return spartaDisk(busySparta); };
    const auto add = [&](const std::string& what, std::function<std::unique_ptr<Disk>()> disk,
                         std::function<void(FileSystem&)> change, const std::string& message) {
        table.push_back({"SpartaDOS: " + what, std::move(disk), std::move(change), message});
    };
    add(
        "replace, then disk full", busy,
        [](FileSystem& fs) { fs.writeFile("", "OLD.DAT", moreThanFits(fs), {}); }, "disk full");
    add(
        "replace, then disk full (256-byte sectors)",
        [] { return spartaDisk(busySparta, 256, 1440); },
        [](FileSystem& fs) { fs.writeFile("", "OLD.DAT", moreThanFits(fs), {}); }, "disk full");
    add(
        "bitmap repaired, then disk full", [] { return spartaDisk(spartaWithLooseBitmap); },
        [](FileSystem& fs) { fs.writeFile("", "NEW.DAT", moreThanFits(fs), {}); }, "disk full");
    add(
        "directory full", [] { return spartaDisk(fullSpartaDirectory, 256, 8000); },
        [](FileSystem& fs) { writeNamed(fs, "BIG", "NEW"); }, "directory full");
    add(
        "make a directory, no room",
        [] {
            return spartaDisk(
                [](SpartaBuilder& b) {
                    for (std::uint32_t n = 4; n <= 97; ++n)
                        b.setFree(n, false);
                },
                128, 100);
        },
        [](FileSystem& fs) { fs.makeDirectory("", "D", {}); }, "disk full");
    add(
        "replace a locked file", busy, [](FileSystem& fs) { writeNamed(fs, "", "LOCKED.COM"); },
        "file is locked: LOCKED.COM");
    add(
        "delete a locked file", busy,
        [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "LOCKED.COM")); },
        "file is locked: LOCKED.COM");
    add(
        "replace a directory", busy, [](FileSystem& fs) { writeNamed(fs, "", "TOOLS"); },
        "a directory with this name exists: TOOLS");
    add(
        "make a directory over a file", busy,
        [](FileSystem& fs) { fs.makeDirectory("", "OLD.DAT", {}); },
        "a file with this name exists: OLD.DAT");
    add(
        "rename onto a name in use", busy,
        [](FileSystem& fs) { fs.renameFile(entryOf(fs, "OLD.DAT"), "B.DAT"); },
        "a file with this name exists: B.DAT");
    add(
        "undelete beside a live file", busy,
        [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "GONE.DAT", true)); },
        "a file with this name exists");
    add(
        "undelete reused sectors", busy,
        [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "REUSED.DAT", true)); },
        "cannot undelete, sectors were reused");
    add(
        "undelete a broken map", busy,
        [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "BROKEN.DAT", true)); },
        "cannot undelete, sector map is broken");
    add(
        "delete a deleted file", busy,
        [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "REUSED.DAT", true)); },
        "file already deleted");
    add(
        "undelete a live file", busy,
        [](FileSystem& fs) { fs.undeleteFile(entryOf(fs, "OLD.DAT")); }, "file is not deleted");
    add(
        "delete a directory in use", busy,
        [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "TOOLS")); }, "directory not empty");
    add(
        "write into a missing directory", busy,
        [](FileSystem& fs) { writeNamed(fs, "NOWHERE", "NEW"); }, "directory not found: NOWHERE");
    add(
        "delete through a looping map",
        [] {
            return spartaDisk([](SpartaBuilder& b) {
                busySparta(b);
                const std::uint32_t map = b.mapSectors("B.DAT")[0];
                putLe16(b.sector(map).data(), map);  // +0 next map: itself
            });
        },
        [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "B.DAT")); }, "damaged sector map");
    add(
        "clear with a directory off the disk",
        [] {
            return spartaDisk([](SpartaBuilder& b) {
                busySparta(b);
                putLe16(b.sector(b.mapSectors("TOOLS")[0]).data() + 4, 0xF000);  // +4 first data
            });
        },
        [](FileSystem& fs) { fs.clearFreeSpace(); }, "damaged directory");
    const auto version11 = [] { return spartaDisk(busySparta, 128, 720, 0x11); };
    const std::string readOnly = "SpartaDOS 1.1 disks are read-only";
    add(
        "1.1: write", version11, [](FileSystem& fs) { writeNamed(fs, "", "NEW"); }, readOnly);
    add(
        "1.1: delete", version11, [](FileSystem& fs) { fs.deleteFile(entryOf(fs, "OLD.DAT")); },
        readOnly);
    add(
        "1.1: make a directory", version11, [](FileSystem& fs) { fs.makeDirectory("", "D", {}); },
        readOnly);
    add(
        "1.1: clear", version11, [](FileSystem& fs) { fs.clearFreeSpace(); }, readOnly);
}

std::vector<Refusal> everyRefusal() {
    std::vector<Refusal> table;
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
        const Bytes before = disk->image.toBytes();
        EXPECT_EQ(errorOf([&] { refusal.change(*disk->fs); }), refusal.message);
        EXPECT_EQ(disk->image.toBytes(), before);
    }
}

}  // namespace
}  // namespace atr::test
