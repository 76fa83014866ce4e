#pragma once
// Directory entries that lead back to the directory holding them or to one of its ancestors.
// The owner walk of an engine notes each such entry; the check names every loop once, in place
// of the cross-links its entry makes with the directory it leads back to.
#include <string>
#include <vector>

#include "fs/consistency.h"
#include "fs/sector_owners.h"

namespace atr {

struct DirectoryLoop {
    SectorOwners::Id entry;   // the looping entry, as the walk added it
    SectorOwners::Id target;  // the directory it leads back to
    std::string path;         // the looping entry's path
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
