// Who owns each sector of a volume: the boot sectors, the bitmap (where sector 1 says it lies),
// the root directory and every directory and live file below it, each with its map chain and
// data sectors. Every directory is entered once, at any depth, and each map chain is followed to
// its end or to the first map it passed before.
//
// Changes build this record first. Some disk tools leave sectors of live files or directories
// marked free in the bitmap; such sectors are marked used before anything is allocated or wiped.
#include "fs/sparta/sparta_entry.h"
#include "fs/sparta/sparta_fs.h"
#include "fs/sparta/sparta_layout.h"

namespace atr {

using namespace sparta;

namespace {

using Kind = SectorOwners::Kind;

}  // namespace

struct SpartaFs::OwnerWalk {
    explicit OwnerWalk(const SpartaDisk& spartaDisk)
        : disk(spartaDisk),
          sectorCount(spartaDisk.sectorCount()),
          owners(sectorCount),
          marks(sectorCount) {}

    struct Directory {
        std::uint32_t map;
        std::string prefix;
        SectorOwners::Id owner;
        SectorList data;
        bool wholeChain;
        DirectoryTree::Node node;
    };

    void claimSystemSectors() {
        const auto boot = owners.add({Kind::Boot, "the boot sectors"});
        for (std::uint32_t n = 1; n <= disk.bootSectorCount() && n <= sectorCount; ++n)
            owners.claim(n, boot);
        const auto [first, count] = disk.bitmapLocation();
        owners.claimRun(first, count, owners.add({Kind::FreeMap, "the bitmap"}));
    }

    // The map chain, followed through maps that others own too, and the data sectors its maps
    // name. Returns the data sectors; wholeChain says whether the chain ended properly.
    SectorList claimStructure(std::uint32_t firstMap, SectorOwners::Id owner, bool& wholeChain) {
        marks.startChain();
        SectorList chain;
        wholeChain = false;
        for (std::uint32_t m = firstMap;; m = disk.nextMap(m)) {
            if (m == 0) {
                wholeChain = true;
                break;
            }
            if (m > sectorCount) {
                owners.addDamage(owner, "has a sector map that leaves the disk");
                break;
            }
            if (!marks.pass(m)) {
                owners.addDamage(owner, "has a sector map that loops");
                break;
            }
            owners.claim(m, owner);
            chain.push_back(m);
        }
        SectorList data = disk.dataSectorsOf(chain);
        for (const std::uint32_t n : data) {
            if (n != 0) owners.claim(n, owner);
        }
        return data;
    }

    // Entered from `parent` (none for the root) unless entered before; false then.
    bool addDirectory(std::uint32_t map, const std::string& prefix, SectorOwners::Id owner,
                      DirectoryTree::Node parent) {
        bool wholeChain = false;
        SectorList data = claimStructure(map, owner, wholeChain);
        if (map == 0 || map > sectorCount || !marks.enter(map)) return false;
        pending.push_back(
            {map, prefix, owner, std::move(data), wholeChain, tree.enter(parent, map, owner)});
        return true;
    }

    // A directory is read as the listing reads it. One whose entries cannot all be found hides
    // owners.
    void walkDirectory(const Directory& directory) {
        Bytes bytes;
        try {
            bytes = disk.readDirectorySectors(directory.data);
        } catch (const AtrError&) {
            owners.addDamage(directory.owner, "cannot be read", true);
            return;
        }
        if (!directory.wholeChain) owners.addDamage(directory.owner, "cannot be read whole", true);
        const std::uint32_t slots = entrySlots(bytes);
        for (std::uint32_t i = 1; i <= slots; ++i) {
            const std::uint8_t* raw = bytes.data() + entryOffset(i);
            if (!isInUseStatus(raw[entryStatus])) continue;
            const std::string path = directory.prefix + entryDisplayName(raw);
            const std::uint32_t firstMap = le16(raw + entryFirstMap);
            if (raw[entryStatus] & statusDirectory) {
                const auto owner =
                    owners.add({Kind::Directory, "directory " + path, firstMap, directory.map, i});
                if (!addDirectory(firstMap, path + "\\", owner, directory.node)) {
                    tree.noteNamed(directory.node, firstMap, owner, path);
                }
            } else {
                bool wholeChain = false;
                claimStructure(firstMap, owners.add({Kind::File, path, 0, directory.map, i}),
                               wholeChain);
            }
        }
    }

    OwnerRecord run() {
        claimSystemSectors();
        const std::uint32_t root = disk.rootMap();
        addDirectory(root, "", owners.add({Kind::Directory, "the root directory", root}),
                     DirectoryTree::none);
        while (!pending.empty()) {
            const Directory directory = std::move(pending.back());
            pending.pop_back();
            walkDirectory(directory);
        }
        return {std::move(owners), tree.loops()};
    }

    const SpartaDisk& disk;
    std::uint32_t sectorCount;
    SectorOwners owners;
    OwnerWalkMarks marks;  // directories by their first map sector
    std::vector<Directory> pending;
    DirectoryTree tree;
};

OwnerRecord SpartaFs::ownerRecord() const {
    return OwnerWalk(disk_).run();
}

SectorOwners SpartaFs::sectorOwners() const {
    return ownerRecord().owners;
}

SectorOwners SpartaFs::ownersForChange(std::uint32_t directoryMap, bool allocates) const {
    SectorOwners owners = sectorOwners();
    if (allocates) owners.requireComplete();
    owners.requireUnshared(owners.directoryAt(directoryMap));
    return owners;
}

void SpartaFs::prepareBitmapChange(const SectorOwners& owners) {
    owners.requireUnshared(owners.find(Kind::FreeMap));
    owners.requireUnsharedSector(1);  // the free count
    SectorList ownedButFree;
    disk_.forEachFreeSector([&](std::uint32_t n) {
        if (owners.ownerOf(n) != SectorOwners::nobody) ownedButFree.push_back(n);
    });
    for (const std::uint32_t n : ownedButFree)
        disk_.markUsed(n);
    if (!ownedButFree.empty()) disk_.recountFree();
}

}  // namespace atr
