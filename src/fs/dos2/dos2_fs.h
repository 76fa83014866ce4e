#pragma once
// The Atari DOS 2 family engine: DOS 1, 2.0, 2.5, MyDOS (also as WolfDOS and FreeDOS), LiteDOS
// and disks with a DOS 2 directory whose VTOC is of an unknown form (read-only).
//
// Layout: the VTOC in sector 360 (+0 DOS code, +1 total sectors, +3 free sectors, +10 free map
// with a set bit for a free sector), the root directory in sectors 361-368 (8 entries of 16
// bytes in the first 128 bytes of each sector), and files as chains of data sectors whose last
// three bytes link to the next sector. Variants differ in where the free map lies, how links
// are written and whether directories exist; see free_map.cpp, chain.cpp and directory.cpp.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fs/directory_loops.h"
#include "fs/dos2/dos2_variant.h"
#include "fs/file_system.h"
#include "fs/sector_owners.h"

namespace atr {

// The sectors of one file in chain order, the file bytes they hold, and whether the chain left
// the disk or came back to one of its own sectors.
struct ChainWalk {
    std::vector<std::uint32_t> sectors;
    std::uint32_t byteCount = 0;
    bool broken = false;
    bool leftDisk = false;  // broken by a link to a sector beyond the disk
};

class Dos2Fs : public FileSystem {
public:
    Dos2Fs(DiskImage& diskImage, Dos2Variant variant);

    std::string dosName() const override;
    bool hasSubdirectories() const override;
    bool hasTimestamps() const override { return false; }
    bool isReadOnly() const override { return variant_ == Dos2Variant::UnknownVtoc; }
    std::string volumeName() const override { return ""; }
    std::vector<DirEntry> listDirectory(bool includeDeleted) const override;
    Bytes readFile(const DirEntry& entry) const override;
    std::uint32_t freeSectors() const override;
    // 125 or 253; 255 for 512-byte sectors, whose count byte cannot say 509.
    std::uint32_t bytesPerDataSector() const override;

    // Writes the empty file system of a variant into a zeroed image whose boot sectors are in
    // place, as that DOS formats a disk: the VTOC with its free map and counters, an empty root.
    // `bootSectors` keeps a DOS that lives in more boot sectors than its family's out of the
    // free map; 0: the family's own (DOS 1 one, the others three).
    static void format(DiskImage& image, Dos2Variant variant,
                       std::uint32_t bootSectors = 0);  // format.cpp
    // The sectors of the MyDOS free map that format() lays out on this image.
    static std::uint32_t formattedMyDosVtocSectors(const DiskImage& image);  // format.cpp

    Dos2Variant variant() const { return variant_; }
    std::uint32_t vtocSectors() const { return vtocSectors_; }

    // First sector of a directory, 0 for the root ("").
    std::uint32_t resolveDirectory(const std::string& dirPath) const;
    ChainWalk walkChain(std::uint32_t first, bool wideLinks) const;
    // The link format of the volume: for new files and for guessing that of deleted ones.
    bool usesWideLinks() const;
    // The eight sectors from s are all used, as one byte of the map says (every map but
    // LiteDOS's gives the eight sectors from a multiple of 8 one byte, or none of them); false
    // when that cannot be told at once.
    bool eightUsed(std::uint32_t s) const;
    bool isFree(std::uint32_t s) const;
    // Who owns each sector: the boot sectors, the VTOC, every directory and every live file;
    // sectors used twice are conflicts (ownership.cpp).
    SectorOwners sectorOwners() const;
    // The same, with the directory entries that lead back to an ancestor.
    OwnerRecord ownerRecord() const;
    // The owners against the free map and its counters (check.cpp).
    std::vector<Finding> checkConsistency() const override;

private:
    // Files on file-number links only take sectors up to 1023.
    void doWriteFile(const std::string& dirPath, const std::string& atariName,
                     const Bytes& contents, const fileTime& time) override;
    // Refuses a locked entry ("file is locked: " + name), a MyDOS directory holding entries, and
    // an entry flagged as a directory whose sectors hold none ("damaged directory: " + name).
    void doDeleteFile(const DirEntry& entry) override;
    void doUndeleteFile(const DirEntry& entry) override;
    void doRenameFile(const DirEntry& entry, const std::string& atariName) override;
    void doMakeDirectory(const std::string& dirPath, const std::string& atariName,
                         const fileTime& time) override;
    void doClearFreeSpace() override;
    std::vector<std::string> doRepair() override;  // check.cpp

    using NameFields = std::pair<std::string, std::string>;
    static constexpr std::uint32_t noSlot = 0xFFFFFFFF;
    // One listing pass: the entries, and the directories whose contents it listed (upper-cased
    // path and first sector, the root first).
    struct Tree {
        std::vector<DirEntry> entries;
        std::vector<std::pair<std::string, std::uint32_t>> directories;
        std::set<std::uint32_t> entered;
        // Whether files get their size and damage, which walks every chain.
        bool measuresFiles = true;
    };
    struct MapBit {
        std::uint32_t sector;
        std::uint32_t offset;
        std::uint8_t mask;
    };

    struct OwnerWalk;

    // directory.cpp
    std::vector<std::uint32_t> dirSectors(std::uint32_t directory) const;
    std::uint32_t slotCount(std::uint32_t directory) const;
    std::uint8_t* entryAt(std::uint32_t directory, std::uint32_t n);
    const std::uint8_t* entryAt(std::uint32_t directory, std::uint32_t n) const;
    // The first live entry of that name, passing over the slot skipSlot.
    std::optional<std::uint32_t> findLiveByName(std::uint32_t directory, const NameFields& name,
                                                std::uint32_t skipSlot = noSlot) const;
    bool hasLiveEntry(std::uint32_t directory) const;
    int findFreeSlot(std::uint32_t directory) const;
    // The entry at a slot that findFreeSlot gave, about to be written: when it was never used,
    // the slot behind it is cleared, so that the directory still ends right after it.
    std::uint8_t* takeSlot(std::uint32_t directory, std::uint32_t slot);
    bool linksOfEntryAreWide(std::uint8_t flags) const;
    Tree walkTree(bool includeDeleted, bool measuresFiles = true) const;
    void listInto(Tree& tree, std::uint32_t directory, int depth, const std::string& prefix,
                  bool includeDeleted) const;
    DirEntry entryRecord(const std::uint8_t* entry, std::uint32_t directory, std::uint32_t n,
                         const std::string& prefix) const;

    // directory_entries.cpp: what a live entry is and what it owns.
    // A live entry flagged as a MyDOS directory. Other DOSes of the family have no directories,
    // but tools write MyDOS directories on their disks too: there the flag only counts when the
    // entry's sectors hold a directory.
    static bool looksLikeDirectory(std::uint8_t flags);
    bool isDirectoryEntry(const std::uint8_t* entry) const;
    bool holdsDirectory(std::uint32_t first) const;
    bool wasDirectory(const std::uint8_t* entry, bool wideLinks) const;
    bool isDirectoryRange(std::uint32_t first) const;
    bool holdsDirectorySlots(std::uint32_t first) const;
    bool isEnterable(std::uint32_t first, std::uint32_t directory) const;
    bool isSystemSector(std::uint32_t s) const;
    // The sectors of the tables, the directories and the closed files: where the chain of an
    // entry left open for writing ends, as the rest of it belongs to others.
    std::vector<bool> closedOwners() const;
    void markClosedOwners(std::uint32_t directory, int depth, std::vector<bool>& owned,
                          std::set<std::uint32_t>& entered) const;
    // The flags of a file that writing or undeleting makes live on these sectors.
    std::uint8_t liveFlags(const std::vector<std::uint32_t>& sectors, bool wideLinks) const;

    // chain.cpp
    ChainWalk walk(std::uint32_t first, bool wideLinks, Bytes* contents,
                   const std::vector<bool>* stopAt = nullptr) const;
    // One pass of walk: with `visited`, marking the sectors passed and stopping at the first
    // passed twice; without, false as soon as the chain is seen to come back to a sector.
    bool walkOnce(std::uint32_t first, bool wideLinks, Bytes* contents,
                  const std::vector<bool>* stopAt, std::vector<bool>* visited,
                  ChainWalk& result) const;
    std::uint32_t nextSector(std::span<const std::uint8_t> sector, bool wideLinks) const;
    // The link format to follow from `first`: the guess, except that a 16-bit chain leaving a
    // disk too small for 16-bit links is read with file-number links when they hold together.
    bool chainLinksAreWide(std::uint32_t first, bool wideGuess) const;
    // The chain a file entry owns (and with contents, its bytes).
    ChainWalk fileChain(const std::uint8_t* entry, Bytes* contents = nullptr) const;

    // free_map.cpp
    std::optional<MapBit> mapBit(std::uint32_t s) const;
    void setFreeBit(std::uint32_t s, bool free);
    void markUsed(std::uint32_t s) { setFreeBit(s, false); }
    void markFree(std::uint32_t s) { setFreeBit(s, true); }
    // The VTOC free counter, and DOS 2.5's count of sectors 720-1023.
    struct FreeCounters {
        std::uint32_t main = 0;
        std::optional<std::uint32_t> upper;
    };
    FreeCounters countedFreeCounters() const;
    FreeCounters storedFreeCounters() const;
    void updateFreeCounts();
    void storeFreeCounts(const FreeCounters& counters);
    // The VTOC's total when `freeCount` exceeds it (detection refuses such a VTOC), else nothing.
    std::optional<std::uint32_t> totalBelowFree(std::uint32_t freeCount) const;
    // Highest sector that allocation, undelete and clearing consider.
    std::uint32_t sectorLimit() const;
    bool isClusterFree(std::uint32_t cluster) const;
    std::uint32_t countFree(std::uint32_t from, std::uint32_t to) const;

    // ownership.cpp. The owners of every sector, for a change of this directory: refused when
    // a sector of the directory is shared with anything.
    SectorOwners ownersForChange(std::uint32_t directory) const;
    // check.cpp: the free map as the check compares it with the owners.
    FreeMapView freeMapView(const SectorOwners& owners) const;
    std::uint32_t lastBootCodeSector(const SectorOwners& owners) const;
    struct CountMismatch {
        DirEntry entry;
        std::uint32_t chainLength;
    };
    std::vector<CountMismatch> countMismatches() const;
    // Whether the disk boots a DOS whose map and counters follow the rules this engine knows.
    bool knowsDosConventions() const;
    bool usesSecondVtoc() const;
    bool upperAreaSetAside(const SectorOwners& owners) const;
    std::uint32_t lastVolumeSector() const;
    // check_entries.cpp: names this disk's DOS cannot use, and how it would judge them.
    void addNameFindings(std::vector<Finding>& findings) const;
    // Refuses when the VTOC shares a sector with anything, and marks used every sector that
    // something owns but the map calls free.
    void prepareMapChange(const SectorOwners& owners);
    // The refusals of freeing the live entry at this slot: a sector of it shared with anything,
    // or (LiteDOS, which frees whole clusters) a cluster it shares with another owner.
    void requireReleasable(const SectorOwners& owners, std::uint32_t directory,
                           std::uint32_t slot) const;

    // writing helpers. allocate takes the lowest free sectors (LiteDOS: of whole free clusters)
    // that a link of the given format can name, marks them used and returns them in ascending
    // order, or fails with "disk full" marking nothing.
    std::vector<std::uint32_t> allocate(std::uint32_t count, bool wideLinks);
    void requireWritable() const;
    void releaseEntry(std::uint8_t* entry);
    // Marks the sectors of an entry being undeleted used, or fails when one was reused: owned by
    // anything, used in the map, or (with file-number links) naming another file.
    void reclaimSectors(const SectorOwners& owners, const std::vector<std::uint32_t>& sectors,
                        bool fileNumberLinks);
    void writeChain(const std::vector<std::uint32_t>& sectors, const Bytes& contents,
                    std::uint32_t slot, bool wideLinks);
    void updateBootSector(std::uint32_t firstSector);
    std::optional<std::uint32_t> findDirectorySpace() const;
    void purgeDeletedTail(std::uint32_t directory);
    // format.cpp
    void markFreeAsFormatted(std::uint32_t bootSectors);

    // Reading goes through the const forms, so that only a change copies a sector for the
    // checkpoint of the image.
    std::span<std::uint8_t> sectorBytes(std::uint32_t s);
    std::span<const std::uint8_t> sectorBytes(std::uint32_t s) const;
    std::uint8_t* vtoc();
    const std::uint8_t* vtoc() const;

    Dos2Variant variant_;
    std::uint32_t maxSector_;
    std::uint32_t clusterSize_ = 1;
    std::uint32_t vtocSectors_ = 1;
    // A DOS 2 VTOC whose total counts sector 720 maps it too (free_map.cpp).
    bool mapsSector720_ = false;
};

}  // namespace atr
