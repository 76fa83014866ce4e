// Who owns each sector of a volume: the boot sectors, the VTOC (MyDOS: its sectors from 360
// down; DOS 2.5: also sector 1024), the root directory, each MyDOS directory (8 sectors from its
// first) and each live file (its chain). Every directory is entered once, at any depth, and each
// chain is followed to its end or to the first sector it passed before, so that one pass reads
// no sector more often than the structures name it.
#include "fs/atr_error.h"
#include "fs/dos2/dos2_fs.h"
#include "fs/dos2/dos2_layout.h"
#include "fs/names.h"
#include "image/disk_image.h"

namespace atr {

using namespace dos2;

namespace {

using Kind = SectorOwners::Kind;

// DOS 1 boots from sector 1 alone and keeps files from sector 2 on; the others boot from three.
constexpr std::uint32_t dos1BootSectors = 1;
constexpr std::uint32_t bootSectors = 3;

}  // namespace

struct Dos2Fs::OwnerWalk {
    explicit OwnerWalk(const Dos2Fs& engine)
        : fs(engine),
          sectorCount(engine.image->sectorCount),
          owners(sectorCount),
          marks(sectorCount) {}

    void claimSystemSectors() {
        const auto boot = owners.add({Kind::Boot, "the boot sectors"});
        const std::uint32_t last = fs.variant_ == Dos2Variant::Dos1 ? dos1BootSectors : bootSectors;
        for (std::uint32_t s = 1; s <= last && s <= sectorCount; ++s)
            owners.claim(s, boot);
        const auto vtoc = owners.add({Kind::FreeMap, "the VTOC"});
        for (std::uint32_t k = 0; k < fs.vtocSectors_; ++k)
            owners.claim(vtocSector - k, vtoc);
        if (fs.variant_ == Dos2Variant::Dos25 && sectorCount >= dos25SecondVtoc) {
            owners.claim(dos25SecondVtoc, vtoc);
        }
        root = owners.add({Kind::Directory, "the root directory", 0});
        for (const std::uint32_t s : fs.dirSectors(0))
            owners.claim(s, root);
        if (rootFirstSector <= sectorCount) marks.enter(rootFirstSector);
    }

    // The chain is followed through sectors that others own too, as far as it goes: all of them
    // are this file's as well. One left open for writing ends where others' sectors begin.
    void claimChain(const std::uint8_t* entry, SectorOwners::Id file) {
        const ChainWalk chain = fs.fileChain(entry);
        for (const std::uint32_t s : chain.sectors)
            owners.claim(s, file);
        if (!chain.broken || isLeftOpen(entry[0])) return;
        owners.addDamage(
            file, chain.leftDisk ? "has a chain that leaves the disk" : "has a chain that loops");
    }

    struct Pending {
        std::uint32_t directory;
        std::string prefix;
        DirectoryTree::Node node;
    };

    void walkDirectory(const Pending& at) {
        const std::uint32_t directory = at.directory;
        const auto sectors = fs.dirSectors(directory);
        for (std::uint32_t n = 0; n < sectors.size() * 8; ++n) {
            const std::uint8_t* entry = fs.sectorBytes(sectors[n / 8]).data() + (n % 8) * entrySize;
            const std::uint8_t flags = entry[0];
            if (flags == 0) break;
            if (flags & flagDeleted) continue;
            const std::string path = at.prefix + displayName(entry + 5, entry + 13);
            const std::uint32_t first = le16(entry + 3);
            if (!fs.isDirectoryEntry(entry)) {
                claimChain(entry, owners.add({Kind::File, path, 0, directory, n}));
                continue;
            }
            // A directory at sector 0 still owns sectors 1-7: deleting its entry would free them.
            const auto owner =
                owners.add({Kind::Directory, "directory " + path, first, directory, n});
            owners.claimRun(first, directorySectors, owner);
            if (fs.isEnterable(first, directory) && marks.enter(first)) {
                pending.push_back({first, path + "\\", tree.enter(at.node, first, owner)});
            } else {
                tree.noteNamed(at.node, first, owner, path);
            }
        }
    }

    OwnerRecord run() {
        claimSystemSectors();
        // Entries name the root by its first sector.
        pending.push_back({0, "", tree.enter(DirectoryTree::none, rootFirstSector, root)});
        while (!pending.empty()) {
            const Pending at = std::move(pending.back());
            pending.pop_back();
            walkDirectory(at);
        }
        return {std::move(owners), tree.loops()};
    }

    const Dos2Fs& fs;
    std::uint32_t sectorCount;
    SectorOwners owners;
    OwnerWalkMarks marks;  // directories by their first sector
    SectorOwners::Id root = SectorOwners::nobody;
    std::vector<Pending> pending;
    DirectoryTree tree;
};

OwnerRecord Dos2Fs::ownerRecord() const {
    return OwnerWalk(*this).run();
}

SectorOwners Dos2Fs::sectorOwners() const {
    return ownerRecord().owners;
}

SectorOwners Dos2Fs::ownersForChange(std::uint32_t directory) const {
    SectorOwners owners = sectorOwners();
    owners.requireUnshared(owners.directoryAt(directory));
    return owners;
}

// Sectors that a structure owns but the map calls free are marked used, so that nothing can be
// allocated over them.
void Dos2Fs::prepareMapChange(const SectorOwners& owners) {
    owners.requireUnshared(owners.find(Kind::FreeMap));
    bool changed = false;
    for (std::uint32_t s = 1; s <= owners.sectorCount(); ++s) {
        if (eightUsed(s)) {
            s += 7;
            continue;
        }
        if (owners.ownerOf(s) == SectorOwners::nobody || !isFree(s)) continue;
        markUsed(s);
        changed = true;
    }
    if (changed) updateFreeCounts();
}

void Dos2Fs::requireReleasable(const SectorOwners& owners, std::uint32_t directory,
                               std::uint32_t slot) const {
    const SectorOwners::Id entry = owners.entryAt(directory, slot);
    owners.requireUnshared(entry);
    if (variant_ != Dos2Variant::LiteDos || entry == SectorOwners::nobody) return;
    for (std::uint32_t s = 1; s <= owners.sectorCount(); ++s) {
        if (owners.ownerOf(s) != entry) continue;
        const std::uint32_t first = s / clusterSize_ * clusterSize_;
        for (std::uint32_t t = first; t < first + clusterSize_ && t <= owners.sectorCount(); ++t) {
            const SectorOwners::Id other = owners.ownerOf(t);
            if (t == 0 || other == entry || other == SectorOwners::nobody) continue;
            throw AtrError("the disk is damaged: sectors " + std::to_string(s) + " and " +
                           std::to_string(t) + " of one cluster are used by both " +
                           owners.owner(entry).name + " and " + owners.owner(other).name);
        }
    }
}

}  // namespace atr
