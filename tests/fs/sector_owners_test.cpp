// The record of which structure owns each sector: claims, conflicts, damage and the refusals
// built from them.
#include "fs/sector_owners.h"

#include <gtest/gtest.h>

#include "support/error_of.h"

namespace atr {
namespace {

using test::errorOf;
using Kind = SectorOwners::Kind;

// Drives one ownership record through claims that succeed, collide or fall off the disk, then
// checks the findings and the refusals built from them. The ids returned by add feed the claims,
// and what the claims leave behind decides what the later queries and require calls report. The
// order matters: the damage added at the end makes the record incomplete, so the checks for a
// complete one come first.
TEST(SectorOwners, ClaimsConflictsAndTheirMessages) {
    SectorOwners owners(10);
    const auto boot = owners.add({Kind::Boot, "the boot sectors"});
    // The 4 is what directoryAt(4) looks up below; the 4 and 1 of PAC.COM are what entryAt(4, 1)
    // matches.
    const auto games = owners.add({Kind::Directory, "directory GAMES", 4, 0, 0});
    const auto file = owners.add({Kind::File, "GAMES\\PAC.COM", 0, 4, 1});
    const auto other = owners.add({Kind::File, "OTHER.COM", 0, 0, 1});

    EXPECT_TRUE(owners.claim(1, boot));
    EXPECT_TRUE(owners.claim(4, games));
    EXPECT_TRUE(owners.claim(7, file));
    EXPECT_FALSE(owners.claim(4, file));  // cross-linked with the directory
    EXPECT_FALSE(owners.claim(7, file));  // named twice by the same file
    // The disk has 10 sectors, so this claim is recorded as damage, not as a conflict.
    EXPECT_FALSE(owners.claim(11, other));
    EXPECT_TRUE(owners.claim(9, other));

    EXPECT_EQ(owners.ownerOf(4), games);  // the first claim keeps the sector
    EXPECT_EQ(owners.ownerOf(5), SectorOwners::nobody);
    EXPECT_EQ(owners.ownerOf(11), SectorOwners::nobody);
    ASSERT_EQ(owners.conflicts().size(), 2u);
    EXPECT_EQ(owners.describe(owners.conflicts()[0]),
              "sector 4 is used by both directory GAMES and GAMES\\PAC.COM");
    EXPECT_EQ(owners.describe(owners.conflicts()[1]), "sector 7 is used twice by GAMES\\PAC.COM");
    ASSERT_EQ(owners.damages().size(), 1u);
    EXPECT_EQ(owners.describe(owners.damages()[0]), "OTHER.COM points to sector 11, off the disk");
    EXPECT_TRUE(owners.isComplete());

    EXPECT_EQ(owners.find(Kind::Directory), games);
    EXPECT_EQ(owners.directoryAt(4), games);
    EXPECT_EQ(owners.entryAt(4, 1), file);
    EXPECT_EQ(owners.entryAt(4, 2), SectorOwners::nobody);

    const std::string crossLinked =
        "the disk is damaged: sector 4 is used by both directory GAMES and GAMES\\PAC.COM";
    EXPECT_EQ(errorOf([&] { owners.requireUnshared(games); }), crossLinked);
    // The file is in two conflicts, over sectors 4 and 7; the refusal names the first.
    EXPECT_EQ(errorOf([&] { owners.requireUnshared(file); }), crossLinked);
    EXPECT_EQ(errorOf([&] { owners.requireUnsharedSector(4); }), crossLinked);
    // Damage that hides nothing, a sector nobody shares and nobody itself pass.
    EXPECT_EQ(errorOf([&] { owners.requireUnshared(other); }), "no error");
    EXPECT_EQ(errorOf([&] { owners.requireUnsharedSector(9); }), "no error");
    EXPECT_EQ(errorOf([&] { owners.requireUnshared(SectorOwners::nobody); }), "no error");
    EXPECT_EQ(errorOf([&] { owners.requireComplete(); }), "no error");

    owners.addDamage(games, "cannot be read", true);
    owners.addDamage(other, "cannot be read", true);
    EXPECT_FALSE(owners.isComplete());
    // The sector 11 damage came earlier but hides nothing, so the first one added with true is
    // named.
    EXPECT_EQ(errorOf([&] { owners.requireComplete(); }),
              "the disk is damaged: directory GAMES cannot be read");
}

}  // namespace
}  // namespace atr
