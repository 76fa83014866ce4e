/*
 * Finds directory loops by comparing the spans of tree nodes, then puts them ahead of the
 * ownership findings they partly replace. A node is an index into nodes_, so a parent has to be
 * entered before its children can refer to it. The entries noted along the way are judged only
 * when loops() runs, and treeFindings() reads that result from the OwnerRecord.
 */
#include "fs/directory_loops.h"

#include <set>
#include <utility>

namespace atr {

DirectoryTree::Node DirectoryTree::enter(Node parent, std::uint32_t locator,
                                         SectorOwners::Id owner) {
    const auto node = static_cast<Node>(nodes_.size());
    nodes_.push_back({parent, owner});
    // emplace keeps the earlier node if the locator is already present.
    byLocator_.emplace(locator, node);
    return node;
}

void DirectoryTree::noteNamed(Node holder, std::uint32_t locator, SectorOwners::Id entry,
                              const std::string& path) {
    const auto target = byLocator_.find(locator);
    // The target is resolved now, so a locator not yet entered is dropped.
    if (target != byLocator_.end()) named_.push_back({holder, target->second, entry, path});
}

// Each node's span in a depth-first order of the tree: a node is an ancestor of another (or
// that node) when its span holds the other's. One pass, however deep the tree.
std::vector<DirectoryLoop> DirectoryTree::loops() const {
    if (named_.empty()) return {};
    const std::size_t count = nodes_.size();
    std::vector<std::vector<Node>> children(count);
    for (Node n = 0; n < count; ++n) {
        if (nodes_[n].parent != none) children[nodes_[n].parent].push_back(n);
    }
    std::vector<std::uint32_t> first(count), last(count);
    std::uint32_t clock = 0;
    std::vector<std::pair<Node, std::size_t>> stack;  // node, next child
    for (Node root = 0; root < count; ++root) {
        if (nodes_[root].parent != none) continue;
        stack.push_back({root, 0});
        first[root] = clock++;
        while (!stack.empty()) {
            // These references point into the stack and push_back may invalidate them, so next is
            // advanced before the push and neither is used after it.
            auto& [node, next] = stack.back();
            if (next < children[node].size()) {
                const Node child = children[node][next++];
                first[child] = clock++;
                stack.push_back({child, 0});
                continue;
            }
            last[node] = clock++;
            stack.pop_back();
        }
    }
    std::vector<DirectoryLoop> loops;
    for (const Named& named : named_) {
        // With root A (0-5) holding B (1-2) and C (3-4), an entry in C naming A is a loop, but one
        // naming B is not, since 4 > 2.
        const bool ancestor =
            first[named.target] <= first[named.holder] && last[named.holder] <= last[named.target];
        if (ancestor) loops.push_back({named.entry, nodes_[named.target].owner, named.path});
    }
    return loops;
}

std::vector<Finding> treeFindings(const OwnerRecord& record) {
    const SectorOwners& owners = record.owners;
    std::vector<Finding> findings;
    for (const DirectoryLoop& loop : record.loops) {
        findings.push_back(
            {"directory-loop", loop.path,
             loop.path + " leads back to " + owners.owner(loop.target).name + ", which holds it"});
    }
    // The order matters: a conflict matches only with the target first and the looping entry
    // second.
    std::set<std::pair<SectorOwners::Id, SectorOwners::Id>> loopPairs;
    for (const DirectoryLoop& loop : record.loops)
        loopPairs.emplace(loop.target, loop.entry);
    const auto madeByLoop = [&loopPairs](const SectorOwners::Conflict& conflict) {
        return loopPairs.count({conflict.first, conflict.second}) != 0;
    };
    const std::vector<Finding> owned = ownerFindings(owners);
    // ownerFindings gives one finding per conflict, in the order of the conflicts, first.
    for (std::size_t i = 0; i < owned.size(); ++i) {
        // Findings past the last conflict have no pair to test and are kept.
        if (i < owners.conflicts().size() && madeByLoop(owners.conflicts()[i])) continue;
        findings.push_back(owned[i]);
    }
    return findings;
}

}  // namespace atr
