#include "fs/directory_loops.h"

#include <algorithm>

namespace atr {

std::vector<Finding> treeFindings(const OwnerRecord& record) {
    const SectorOwners& owners = record.owners;
    std::vector<Finding> findings;
    for (const DirectoryLoop& loop : record.loops) {
        findings.push_back(
            {"directory-loop", loop.path,
             loop.path + " leads back to " + owners.owner(loop.target).name + ", which holds it"});
    }
    const auto madeByLoop = [&record](const Finding& finding, const SectorOwners::Conflict& c) {
        return finding.kind == "cross-linked" &&
               std::any_of(record.loops.begin(), record.loops.end(),
                           [&c](const DirectoryLoop& loop) {
                               return c.second == loop.entry && c.first == loop.target;
                           });
    };
    const std::vector<Finding> owned = ownerFindings(owners);
    // ownerFindings lists one finding per conflict, in the order of the conflicts, first.
    for (std::size_t i = 0; i < owned.size(); ++i) {
        if (i < owners.conflicts().size() && madeByLoop(owned[i], owners.conflicts()[i])) continue;
        findings.push_back(owned[i]);
    }
    return findings;
}

}  // namespace atr
