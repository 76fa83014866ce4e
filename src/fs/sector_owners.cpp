/*
 * Keeps one owner id per sector and records every further claim on a sector as a conflict. The ids
 * come from add, and claim and claimRun store them. Contradictions are collected as conflicts and
 * damages instead of thrown, so a walk over a damaged tree can finish. The require functions throw
 * on what was collected, so they are meaningful only once the claims are made. OwnerWalkMarks is
 * separate: it tells a walk when a chain comes back to a sector.
 */
#include "fs/sector_owners.h"

#include <algorithm>

#include "fs/atr_error.h"

namespace atr {

namespace {

// Cannot be a real index into conflicts_, whereas 0 is the index of the first conflict.
constexpr std::size_t noConflict = static_cast<std::size_t>(-1);
// Chains up to this long are searched as a list, which costs less than a table of every sector.
constexpr std::size_t shortChain = 32;

}  // namespace

// The extra slot lets sector numbers index owners_ directly. list_ and firstConflict_ start with
// an entry for id 0, so both can be indexed by id and the first added owner gets id 1.
SectorOwners::SectorOwners(std::uint32_t sectorCount, std::string unit)
    : owners_(std::size_t{sectorCount} + 1, nobody),
      list_{Owner{Kind::Boot, "nothing"}},
      firstConflict_{noConflict},
      unit_(std::move(unit)) {}

SectorOwners::Id SectorOwners::add(Owner owner) {
    list_.push_back(std::move(owner));
    firstConflict_.push_back(noConflict);
    return static_cast<Id>(list_.size() - 1);
}

bool SectorOwners::claim(std::uint32_t n, Id owner) {
    if (n == 0 || n > sectorCount()) {
        addDamage(owner, "points to " + unitText(n) + ", off the disk");
        return false;
    }
    const Id first = owners_[n];
    if (first == nobody) {
        owners_[n] = owner;
        return true;
    }
    // Both owners are linked to the conflict, so requireUnshared refuses for either. The index is
    // taken before the push_back below, and an owner keeps its earliest: with two conflicts
    // stored, this one is index 2, but an owner already at 0 stays there.
    for (const Id id : {first, owner}) {
        if (firstConflict_[id] == noConflict) firstConflict_[id] = conflicts_.size();
    }
    conflicts_.push_back({n, first, owner});
    return false;
}

void SectorOwners::claimRun(std::uint32_t first, std::uint32_t count, Id owner) {
    bool partlyOff = false;
    // The 64-bit counter cannot wrap: first 4294967295 with count 2 would end at 1 in 32 bits, and
    // the loop would miss the damage.
    for (std::uint64_t n = first; n < std::uint64_t{first} + count; ++n) {
        if (n == 0 || n > sectorCount()) {
            partlyOff = true;
        } else {
            claim(static_cast<std::uint32_t>(n), owner);
        }
    }
    // One damage for the whole run, not one for each sector off the disk.
    if (partlyOff) addDamage(owner, "lies partly off the disk");
}

void SectorOwners::addDamage(Id owner, std::string what, bool hidesOwners) {
    damages_.push_back({owner, std::move(what)});
    if (hidesOwners && hiddenOwners_.empty()) hiddenOwners_ = describe(damages_.back());
}

SectorOwners::Id SectorOwners::ownerOf(std::uint32_t n) const {
    return n < owners_.size() ? owners_[n] : nobody;
}

SectorOwners::Id SectorOwners::find(Kind kind) const {
    for (Id id = 1; id < list_.size(); ++id) {
        if (list_[id].kind == kind) return id;
    }
    return nobody;
}

SectorOwners::Id SectorOwners::directoryAt(std::uint32_t location) const {
    for (Id id = 1; id < list_.size(); ++id) {
        if (list_[id].kind == Kind::Directory && list_[id].location == location) return id;
    }
    return nobody;
}

SectorOwners::Id SectorOwners::entryAt(std::uint32_t directory, std::uint32_t index) const {
    for (Id id = 1; id < list_.size(); ++id) {
        if (list_[id].entryDirectory == directory && list_[id].entryIndex == index) return id;
    }
    return nobody;
}

std::string SectorOwners::describe(const Conflict& conflict) const {
    const std::string sector = unitText(conflict.sector);
    if (conflict.first == conflict.second) {
        return sector + " is used twice by " + list_[conflict.first].name;
    }
    return sector + " is used by both " + list_[conflict.first].name + " and " +
           list_[conflict.second].name;
}

std::string SectorOwners::describe(const Damage& damage) const {
    return list_[damage.owner].name + " " + damage.what;
}

void SectorOwners::requireUnshared(Id owner) const {
    // Accepting nobody lets a caller pass the result of find straight in, even when there is no
    // such owner.
    if (owner == nobody || firstConflict_[owner] == noConflict) return;
    refuse(describe(conflicts_[firstConflict_[owner]]));
}

void SectorOwners::requireUnsharedSector(std::uint32_t n) const {
    for (const Conflict& conflict : conflicts_) {
        if (conflict.sector == n) refuse(describe(conflict));
    }
}

void SectorOwners::requireComplete() const {
    if (!hiddenOwners_.empty()) refuse(hiddenOwners_);
}

bool OwnerWalkMarks::pass(std::uint32_t n) {
    // The table serves later chains without being cleared, because startChain changes the number:
    // in chain 5, a sector marked 3 passes and one marked 5 is a loop.
    if (!passedBy_.empty()) return std::exchange(passedBy_[n], chain_) != chain_;
    if (std::find(chainSoFar_.begin(), chainSoFar_.end(), n) != chainSoFar_.end()) return false;
    chainSoFar_.push_back(n);
    if (chainSoFar_.size() < shortChain) return true;
    // The 32nd sector switches to the table. The sectors passed so far are copied in, or a loop
    // back to one of them would be missed. Mark 0 means not passed, so startChain must run before
    // the first pass.
    passedBy_.assign(std::size_t{sectorCount_} + 1, 0);
    for (const std::uint32_t passed : chainSoFar_)
        passedBy_[passed] = chain_;
    return true;
}

void SectorOwners::refuse(const std::string& what) {
    throw AtrError("the disk is damaged: " + what);
}

}  // namespace atr
