#pragma once
// Directory entries that lead back to the directory holding them or to one of its ancestors.
// The owner walk of an engine records the directories it enters as a tree and the entries that
// name a directory entered before; the check names every loop once, in place of the
// cross-links its entry makes with the directory it leads back to.
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "fs/consistency.h"
#include "fs/sector_owners.h"

namespace atr {

struct DirectoryLoop {
    SectorOwners::Id entry;   // the looping entry, as the walk added it
    SectorOwners::Id target;  // the directory it leads back to
    std::string path;         // the looping entry's path
};

// The directories a walk entered, each once, by the locator entries name them with.
class DirectoryTree {
public:
    using Node = std::uint32_t;
    static constexpr Node none = std::numeric_limits<Node>::max();

    // The root (parent none) or a directory first entered from `parent`.
    Node enter(Node parent, std::uint32_t locator, SectorOwners::Id owner);
    // An entry of `holder` naming the directory at `locator`, which was not entered from it.
    void noteNamed(Node holder, std::uint32_t locator, SectorOwners::Id entry,
                   const std::string& path);
    // The noted entries that name `holder` itself or one of its ancestors.
    std::vector<DirectoryLoop> loops() const;

private:
    struct Entered {
        Node parent;
        SectorOwners::Id owner;
    };
    struct Named {
        Node holder;
        Node target;
        SectorOwners::Id entry;
        std::string path;
    };
    std::vector<Entered> nodes_;
    std::unordered_map<std::uint32_t, Node> byLocator_;
    std::vector<Named> named_;
};

// The owners of every sector, and the loops the walk that built them came upon.
struct OwnerRecord {
    SectorOwners owners;
    std::vector<DirectoryLoop> loops;
};

// "directory-loop" findings, then ownerFindings less the sectors a looping entry shares with
// the directory it leads back to.
std::vector<Finding> treeFindings(const OwnerRecord& record);

}  // namespace atr
