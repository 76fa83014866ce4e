// The consistency check of a DOS XE disk, cluster by cluster: the boot clusters, the allocation
// map, each directory's chain and each live file's map and data clusters owned once; chains
// that loop or leave the disk, directories that lead back to one of their own parents, file
// sizes against the data clusters the maps name, and the allocation map and its free counter.
//
// The map's layout is this tool's own reading of the disk (its formatter writes it so), not a
// documented one. So the map is trusted only where something else confirms it: when its free
// clusters add up to the free counter, what it says against the files is a problem; when it
// agrees with the files, a counter that disagrees is. Where neither confirms it, its findings
// are notes.
#include <utility>

#include "fs/directory_loops.h"
#include "fs/dosxe/dosxe_fs.h"
#include "fs/dosxe/dosxe_layout.h"
#include "fs/names.h"
#include "image/disk_image.h"

namespace atr {

using namespace dosxe;

namespace {

using Kind = SectorOwners::Kind;

constexpr std::uint32_t lastBootCluster = 3;
constexpr std::uint32_t mappedClusters = (clusterBytes - allocationMap) * 8;

}  // namespace

struct DosXeFs::CheckWalk {
    // A directory to read: its clusters, its path prefix, and where it stands in the tree.
    struct Directory {
        std::vector<Bytes> clusters;
        std::string prefix;
        DirectoryTree::Node node;
    };

    explicit CheckWalk(const DiskImage& disk)
        : image(disk),
          header(readDosXeCluster(disk, allocationCluster)),
          total(le16(header.data() + allocationTotal)),
          lastCluster(std::min(total == 0 ? 0 : total - 1,
                               lastClusterHeld(disk.sectorCount, disk.sectorSize))),
          owners(lastCluster, "cluster"),
          marks(lastCluster) {}

    void claimSystemClusters() {
        // The boot sectors and the DOS's own clusters before the allocation map.
        const auto boot = owners.add({Kind::Boot, "the boot area"});
        for (std::uint32_t k = 1; k <= lastBootCluster; ++k)
            owners.claim(k, boot);
        owners.claim(allocationCluster, owners.add({Kind::FreeMap, "the allocation map"}));
    }

    // The directory's chain of clusters, each claimed, read up to the first that leaves the disk
    // or comes back.
    std::vector<Bytes> claimDirectoryChain(std::uint32_t first, SectorOwners::Id owner) {
        std::vector<Bytes> chain;
        if (first == 0) owners.addDamage(owner, "has no cluster");
        marks.startChain();
        for (std::uint32_t k = first; k != 0; k = le16(chain.back().data() + nextClusterOffset)) {
            if (k > lastCluster) {
                owners.addDamage(owner, "has a chain that leaves the disk", true);
                break;
            }
            if (!marks.pass(k)) {
                owners.addDamage(owner, "has a chain that loops");
                break;
            }
            owners.claim(k, owner);
            chain.push_back(readDosXeCluster(image, k));
        }
        return chain;
    }

    // The map clusters and the data clusters they name; a size the named clusters cannot hold
    // exactly is a finding, unless a cluster is off the disk (the maps are then not all known).
    void claimFile(const std::uint8_t* raw, SectorOwners::Id owner, const std::string& path) {
        std::uint32_t held = 0;
        bool known = true;
        for (std::uint32_t i = 0; i < mapWords && entryMapWord(raw, i) != 0; ++i) {
            const std::uint32_t map = entryMapWord(raw, i);
            owners.claim(map, owner);
            if (map > lastCluster) {
                known = false;
                continue;
            }
            const Bytes words = readDosXeCluster(image, map);
            for (std::uint32_t j = 0; j < wordsPerMap && le16(&words[2 * j]) != 0; ++j) {
                const std::uint32_t data = le16(&words[2 * j]);
                owners.claim(data, owner);
                ++held;
                if (data > lastCluster) {
                    known = false;  // a map of other bytes: one finding, not 125
                    break;
                }
            }
        }
        const std::uint32_t size = entryFileSize(raw);
        if (!known || held == (size + clusterPayload - 1) / clusterPayload) return;
        findings.push_back({"size", path,
                            path + " is " + std::to_string(size) + " bytes, its maps hold " +
                                std::to_string(held) + " data clusters"});
    }

    // A directory entered before is either one this entry lies in (a loop, found once the walk
    // is done) or a second way into another one: its clusters are then cross-linked.
    void addDirectory(std::uint32_t first, const std::string& path, SectorOwners::Owner owner,
                      const Directory& parent) {
        const auto id = owners.add(std::move(owner));
        const bool onDisk = first != 0 && first <= lastCluster;
        const bool enters = onDisk && marks.enter(first);
        Directory directory{claimDirectoryChain(first, id), path + "\\", DirectoryTree::none};
        if (!enters) {
            if (onDisk) tree.noteNamed(parent.node, first, id, path);
            return;
        }
        directory.node = tree.enter(parent.node, first, id);
        pending.push_back(std::move(directory));
    }

    void walkDirectory(const Directory& directory) {
        for (const Bytes& cluster : directory.clusters) {
            for (std::uint32_t i = 0; i < entriesPerCluster; ++i) {
                const std::uint8_t* raw = &cluster[i * entrySize];
                if (raw[0] == 0) break;
                if (raw[0] & flagDeleted) continue;
                const std::string path = directory.prefix + displayName(raw + 1, raw + 9);
                const std::uint32_t first = entryMapWord(raw, 0);
                if (raw[0] & flagDirectory) {
                    addDirectory(first, path, {Kind::Directory, "directory " + path, first},
                                 directory);
                } else {
                    claimFile(raw, owners.add({Kind::File, path}), path);
                }
            }
        }
    }

    bool isFree(std::uint32_t k) const {
        return (header[allocationMap + k / 8] & (0x80 >> (k % 8))) != 0;
    }

    FreeMapView mapView() const {
        FreeMapView view;
        view.last = lastCluster;
        view.isMapped = [](std::uint32_t k) { return k < mappedClusters; };
        view.isFree = [this](std::uint32_t k) { return isFree(k); };
        return view;
    }

    std::uint32_t mapFreeCount() const {
        std::uint32_t count = 0;
        for (std::uint32_t k = 0; k < total && k < mappedClusters; ++k)
            count += isFree(k);
        return count;
    }

    std::uint32_t sectorsOf(std::uint32_t clusters) const {
        return clusters * sectorsPerCluster(image.sectorSize);
    }

    void addMapFindings(std::vector<Finding>& all) const {
        const MapDifference difference = compareFreeMap(owners, mapView());
        const bool agreesWithFiles = difference.lost.empty() && difference.ownedButFree.empty();
        const std::uint32_t stored = le16(header.data() + allocationFree);
        const std::uint32_t counted = mapFreeCount();
        const bool confirmed = agreesWithFiles || stored == counted;
        for (Finding finding : mapFindings(owners, difference)) {
            finding.note = !confirmed;
            all.push_back(std::move(finding));
        }
        addCounterFinding(all, "the allocation map's free counter", sectorsOf(stored),
                          sectorsOf(counted), !agreesWithFiles);
        if (confirmed) return;
        all.push_back({"unknown-map", owners.unitText(allocationCluster),
                       "the allocation map agrees neither with the files nor with its free "
                       "counter: it may not be kept as this check reads it",
                       true});
    }

    std::vector<Finding> run() {
        claimSystemClusters();
        const std::uint32_t root = image.sector(1)[bootRootCluster];
        const auto rootOwner = owners.add({Kind::Directory, "the root directory", root});
        Directory top{claimDirectoryChain(root, rootOwner), "",
                      tree.enter(DirectoryTree::none, root, rootOwner)};
        if (root != 0 && root <= lastCluster) marks.enter(root);
        pending.push_back(std::move(top));
        while (!pending.empty()) {
            const Directory directory = std::move(pending.back());
            pending.pop_back();
            walkDirectory(directory);
        }
        std::vector<Finding> all = treeFindings(owners, tree.loops());
        all.insert(all.end(), findings.begin(), findings.end());
        addMapFindings(all);
        return all;
    }

    const DiskImage& image;
    const Bytes header;  // cluster 4
    std::uint32_t total;
    std::uint32_t lastCluster;
    SectorOwners owners;
    OwnerWalkMarks marks;  // directories by their first cluster
    std::vector<Directory> pending;
    DirectoryTree tree;
    std::vector<Finding> findings;  // sizes, in the order of the walk
};

std::vector<Finding> DosXeFs::checkConsistency() const {
    return CheckWalk(*image).run();
}

}  // namespace atr
