// Only an entry that names the directory holding it or an ancestor of it is a loop; one naming
// a sibling's or a descendant's directory is not, however the walk met them.
#include "fs/directory_loops.h"

#include <gtest/gtest.h>

namespace atr::test {
namespace {

TEST(DirectoryTree, LoopsLeadToTheHolderOrAnAncestor) {
    DirectoryTree tree;
    const auto root = tree.enter(DirectoryTree::none, 100, 1);
    const auto a = tree.enter(root, 200, 2);
    const auto c = tree.enter(root, 400, 4);
    const auto b = tree.enter(a, 300, 3);
    // Deep below B, far past any listing depth.
    DirectoryTree::Node deep = b;
    for (std::uint32_t level = 0; level < 5000; ++level)
        deep = tree.enter(deep, 1000 + level, 1000 + level);

    tree.noteNamed(b, 200, 10, "A\\B\\UP");       // its parent
    tree.noteNamed(b, 300, 11, "A\\B\\SELF");     // itself
    tree.noteNamed(deep, 100, 12, "DEEP\\ROOT");  // the root, 5002 levels up
    tree.noteNamed(c, 200, 13, "C\\A");           // a sibling's directory
    tree.noteNamed(a, 300, 14, "A\\B2");          // its own child, named twice
    tree.noteNamed(a, 999, 15, "A\\NOWHERE");     // never entered

    std::vector<std::string> paths;
    std::vector<SectorOwners::Id> targets;
    for (const DirectoryLoop& loop : tree.loops()) {
        paths.push_back(loop.path);
        targets.push_back(loop.target);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"A\\B\\UP", "A\\B\\SELF", "DEEP\\ROOT"}));
    EXPECT_EQ(targets, (std::vector<SectorOwners::Id>{2, 3, 1}));
}

}  // namespace
}  // namespace atr::test
