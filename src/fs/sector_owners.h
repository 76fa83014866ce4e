#pragma once
// Which structure of a volume owns each sector: the boot sectors, the free-sector map, each
// directory and each live file. An engine builds this record in one pass over its tree before
// every change, so that a change never writes through a sector that something else owns too and
// never hands out an owned sector; a consistency check reads the same record.
//
//   SectorOwners owners(sectorCount);
//   const auto vtoc = owners.add({SectorOwners::Kind::FreeMap, "the VTOC"});
//   owners.claim(360, vtoc);               // false: someone had it already (a conflict)
//   owners.requireUnshared(vtoc);          // "the disk is damaged: sector 360 is used by ..."
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace atr {

class SectorOwners {
public:
    using Id = std::uint32_t;
    static constexpr Id nobody = 0;
    static constexpr std::uint32_t noEntry = std::numeric_limits<std::uint32_t>::max();

    enum class Kind { Boot, FreeMap, Directory, File };
    struct Owner {
        Kind kind;
        std::string name;  // as messages show it: "the VTOC", "directory GAMES", "GAMES\PAC.COM"
        // A directory's own locator (the engine's dirLocation for its entries).
        std::uint32_t location = 0;
        // The directory entry that names a file or directory, as DirEntry locates it.
        std::uint32_t entryDirectory = 0;
        std::uint32_t entryIndex = noEntry;
    };
    // A sector claimed a second time: by another owner (cross-linked), or again by the first.
    struct Conflict {
        std::uint32_t sector;
        Id first;
        Id second;
    };
    // What an owner's structure says that cannot be so: a chain that leaves the disk or loops.
    // Some damage hides owners (a directory that cannot be read): the record is then incomplete.
    struct Damage {
        Id owner;
        std::string what;
    };

    // Engines that allocate clusters record clusters instead: `unit` names them in every text
    // ("cluster 40 is used by both ...").
    explicit SectorOwners(std::uint32_t sectorCount, std::string unit = "sector");

    Id add(Owner owner);
    // Sector n now belongs to the owner; false, with a conflict recorded, when it had one already.
    // Sectors 0 and past the end are not claimed: that is damage to the owner.
    bool claim(std::uint32_t n, Id owner);
    // Sectors first .. first + count - 1, laid out as one run (a bitmap, a MyDOS directory); the
    // part off the disk is damage.
    void claimRun(std::uint32_t first, std::uint32_t count, Id owner);
    void addDamage(Id owner, std::string what, bool hidesOwners = false);

    std::uint32_t sectorCount() const { return static_cast<std::uint32_t>(owners_.size()) - 1; }
    // nobody for sectors nothing owns and for numbers off the disk.
    Id ownerOf(std::uint32_t n) const;
    const Owner& owner(Id id) const { return list_[id]; }
    std::size_t ownerCount() const { return list_.size(); }
    const std::vector<Conflict>& conflicts() const { return conflicts_; }
    const std::vector<Damage>& damages() const { return damages_; }
    bool isComplete() const { return hiddenOwners_.empty(); }
    const std::string& unit() const { return unit_; }
    std::string unitText(std::uint32_t n) const { return unit_ + " " + std::to_string(n); }

    // The first owner of a kind (the boot sectors, the free map), of a directory by its locator,
    // of a live entry by where it lies; nobody if none.
    Id find(Kind kind) const;
    Id directoryAt(std::uint32_t location) const;
    Id entryAt(std::uint32_t directory, std::uint32_t index) const;

    std::string describe(const Conflict& conflict) const;
    std::string describe(const Damage& damage) const;

    // The refusals of a change, each "the disk is damaged: " and what is wrong: a sector of the
    // owner is shared; sector n is shared; the record misses owners, so that no sector can be
    // handed out safely.
    void requireUnshared(Id owner) const;
    void requireUnsharedSector(std::uint32_t n) const;
    void requireComplete() const;

private:
    [[noreturn]] static void refuse(const std::string& what);

    std::vector<Id> owners_;   // by sector number
    std::vector<Owner> list_;  // by Id; 0 is nobody
    std::vector<Conflict> conflicts_;
    std::vector<std::size_t> firstConflict_;  // by Id: index into conflicts_, or none
    std::vector<Damage> damages_;
    std::string hiddenOwners_;  // what makes the record incomplete, "" if nothing
    std::string unit_;
};

// What a walk that builds a SectorOwners record has seen: the sectors the current chain passed
// (a second pass is a loop) and the directories already entered (each is walked once). Most
// chains are short and are searched as a list; a table by sector is made only for a long one.
class OwnerWalkMarks {
public:
    explicit OwnerWalkMarks(std::uint32_t sectorCount)
        : sectorCount_(sectorCount), entered_(std::size_t{sectorCount} + 1) {}

    void startChain() {
        ++chain_;
        chainSoFar_.clear();
    }
    // False when the current chain passed sector n before; n must be on the disk.
    bool pass(std::uint32_t n);
    // False when the directory at sector n was entered before; n must be on the disk.
    bool enter(std::uint32_t n) {
        if (entered_[n]) return false;
        entered_[n] = true;
        return true;
    }

private:
    std::uint32_t sectorCount_;
    std::vector<std::uint32_t> chainSoFar_;  // the current chain while it is short
    std::vector<std::uint32_t> passedBy_;    // by sector: the last chain that passed it
    std::uint32_t chain_ = 0;
    std::vector<bool> entered_;
};

}  // namespace atr
