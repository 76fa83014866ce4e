// The consistency check of a DOS 4 disk, cluster by cluster: the boot cluster, the directory
// and FAT clusters and each live file's chain owned once, chains that loop or leave the disk,
// and the last-sector fields of each file against its cluster.
//
// The FAT is the chains themselves: how DOS 4 marks a free cluster is not known, so an owned
// cluster is never "marked free". A cluster that links on to another though no entry, live or
// deleted, leads to it, and a free counter that disagrees with the clusters nothing owns, are
// notes: the DOS may keep clusters of its own.
#include <bitset>

#include "fs/dos4/dos4_fs.h"
#include "fs/names.h"

namespace atr {

using namespace dos4;

namespace {

using Kind = SectorOwners::Kind;

constexpr std::uint32_t bootCluster = Dos4Geometry::firstCluster;
constexpr std::uint32_t clusterNumbers = 256;  // FAT entries are bytes

}  // namespace

struct Dos4Fs::CheckWalk {
    explicit CheckWalk(const Dos4Fs& engine)
        : fs(engine),
          geometry(engine.geometry_),
          fat(geometry.readFat()),
          owners(geometry.lastCluster(), "cluster"),
          marks(geometry.lastCluster()) {}

    void claimSystemClusters() {
        owners.claim(bootCluster, owners.add({Kind::Boot, "the boot sectors"}));
        // The FAT fills the last sectors of the directory's second cluster.
        const auto directory = owners.add({Kind::Directory, "the directory"});
        owners.claim(geometry.layout().directoryCluster, directory);
        owners.claim(geometry.layout().directoryCluster + 1, directory);
    }

    // The chain from the entry's first cluster, each cluster claimed until the end mark; a
    // cluster passed twice ends it (so it is at most 256 long).
    void claimChain(const std::uint8_t* entry, SectorOwners::Id file) {
        marks.startChain();
        for (std::uint32_t k = entry[entryFirstCluster];;) {
            if (!geometry.isValidCluster(k)) {
                owners.addDamage(file, "points to " + notACluster(k));
                return;
            }
            if (!marks.pass(k)) {
                owners.addDamage(file, "has a chain that loops");
                return;
            }
            owners.claim(k, file);
            const std::uint32_t next = fat[k];
            if (next < Dos4Geometry::firstCluster) {
                checkLastSector(entry, next, owners.owner(file).name);
                return;
            }
            k = next;
        }
    }

    std::string notACluster(std::uint32_t k) const {
        const std::string cluster = owners.unitText(k);
        return k > geometry.lastCluster() ? cluster + ", off the disk"
                                          : cluster + ", which is not a cluster";
    }

    // The end mark names the file's last sector in its cluster, and the entry the bytes in it.
    void checkLastSector(const std::uint8_t* entry, std::uint32_t lastIndex,
                         const std::string& path) {
        const std::uint32_t sectors = geometry.layout().sectorsPerCluster;
        if (lastIndex >= sectors) {
            findings.push_back({"size", path,
                                path + " ends in sector " + std::to_string(lastIndex + 1) +
                                    " of a cluster of " + std::to_string(sectors)});
        }
        const std::uint32_t lastBytes = entry[entryLastSectorBytes] + 1u;
        if (lastBytes > fs.image->sectorSize) {
            findings.push_back({"size", path,
                                path + " says its last sector holds " + std::to_string(lastBytes) +
                                    " bytes, more than a sector"});
        }
    }

    // The clusters a deleted or skipped entry's chain passes: what they link to is explained.
    void markRemains(const std::uint8_t* entry) {
        std::bitset<clusterNumbers> passed;
        for (std::uint32_t k = entry[entryFirstCluster]; geometry.isValidCluster(k) && !passed[k];
             k = fat[k]) {
            passed[k] = true;
            remains[k] = true;
        }
    }

    void walkDirectory() {
        const Bytes directory = geometry.readDirectory();
        for (std::size_t i = 0; (i + 1) * entrySize <= directory.size(); ++i) {
            const std::uint8_t* entry = &directory[i * entrySize];
            const std::uint8_t flags = entry[0];
            if (flags == 0) break;
            if (flags & (flagDeleted | flagSkipped)) {
                markRemains(entry);
                continue;
            }
            const std::string path = displayName(entry + 5, entry + 13);
            claimChain(entry, owners.add({Kind::File, path, 0, 0, static_cast<std::uint32_t>(i)}));
        }
    }

    // Clusters that link on to a cluster though nothing owns them and no entry leads there.
    MapDifference unexplainedLinks() const {
        MapDifference difference;
        for (std::uint32_t k = bootCluster; k <= geometry.lastCluster(); ++k) {
            if (!geometry.isValidCluster(k) || owners.ownerOf(k) != SectorOwners::nobody) continue;
            if (geometry.isValidCluster(fat[k]) && !remains[k]) difference.maybeLost.push_back(k);
        }
        return difference;
    }

    std::uint32_t unownedClusters() const {
        std::uint32_t count = 0;
        for (std::uint32_t k = bootCluster; k <= geometry.lastCluster(); ++k)
            count += geometry.isValidCluster(k) && owners.ownerOf(k) == SectorOwners::nobody;
        return count;
    }

    std::vector<Finding> run() {
        claimSystemClusters();
        walkDirectory();
        std::vector<Finding> all = ownerFindings(owners);
        all.insert(all.end(), findings.begin(), findings.end());
        const std::vector<Finding> links = mapFindings(owners, unexplainedLinks());
        all.insert(all.end(), links.begin(), links.end());
        const std::uint32_t sectors = geometry.layout().sectorsPerCluster;
        addCounterFinding(all, "the FAT free counter", sectors * fat[fatFreeClusters],
                          sectors * unownedClusters(), true);
        return all;
    }

    const Dos4Fs& fs;
    const Dos4Geometry& geometry;
    const Bytes fat;
    SectorOwners owners;
    OwnerWalkMarks marks;
    std::bitset<clusterNumbers> remains;
    std::vector<Finding> findings;  // sizes, in directory order
};

std::vector<Finding> Dos4Fs::checkConsistency() const {
    return CheckWalk(*this).run();
}

}  // namespace atr
