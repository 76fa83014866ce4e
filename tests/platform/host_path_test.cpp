/*
 * Checks that a path is cut at its last slash or backslash, whatever the host, into parent and
 * name.
 */
#include "platform/host_path.h"

#include <gtest/gtest.h>

namespace atr::host {
namespace {

TEST(HostPath, SplitsAtTheLastSeparatorOfEitherKind) {
    struct Case {
        std::string path;
        std::size_t separator;
        std::string parent;
        std::string name;
    };
    const std::size_t none = std::string::npos;
    // A separator at index 0 stays in the parent, so "/game" gives "/", but "C:\game" gives only
    // "C:". Without a separator the parent is empty; with a trailing one the name is.
    const Case cases[] = {
        {"game.com", none, "", "game.com"},
        {"dir/game.com", 3, "dir", "game.com"},
        {"a\\b/c\\game", 5, "a\\b/c", "game"},
        {"/game", 0, "/", "game"},
        {"\\game", 0, "\\", "game"},
        {"C:\\game", 2, "C:", "game"},
        {"dir/", 3, "dir", ""},
        {"", none, "", ""},
    };
    for (const Case& c : cases) {
        const PathSplit split = splitPath(c.path);
        EXPECT_EQ(split.separator, c.separator) << c.path;
        EXPECT_EQ(split.parent, c.parent) << c.path;
        EXPECT_EQ(split.name, c.name) << c.path;
    }
}

}  // namespace
}  // namespace atr::host
