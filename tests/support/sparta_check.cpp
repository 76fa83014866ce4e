/*
 * Walks a SpartaDOS image from the root directory down and records which structure owns each
 * sector it reaches. The constructor loads the bitmap; checkAll then claims the boot and bitmap
 * sectors, follows the tree recursively and finally compares the collected owners with the bitmap.
 * Faults are added to a list of texts instead of stopping the walk, so one run can report several
 * of them. One public function returns those texts, the other the records of the files and
 * directories met.
 */
#include "support/sparta_check.h"

#include <set>
#include <stdexcept>

#include "fs/names.h"

namespace atr::test {

namespace {

// A directory's header takes one slot of this length too, so the first entry starts at byte 23.
constexpr std::size_t entryLength = 23;
constexpr int deepestListedLevel = 16;   // contents of deeper directories are not listed
constexpr int deepestWalkedLevel = 256;  // ownership is followed this deep

// Serves one run: the owners, the visited directories and the results build up over checkAll and
// are not reset. It keeps a reference to the image, which must outlive it.
class SpartaWalk {
public:
    SpartaWalk(const DiskImage& image, bool readContents)
        : image_(image),
          size_(image.sectorSize),
          count_(image.sectorCount),
          readContents_(readContents),
          owners_(image.sectorCount + 1, -1) {
        // Boot byte 15 is the number of bitmap sectors, bytes 16-17 the first of them. Loading
        // stops quietly at a sector off the disk, because checkAll claims the same sectors and
        // reports it there.
        const auto boot = image.sector(1);
        for (std::uint32_t i = 0; i < boot[15]; ++i) {
            const std::uint32_t sector = le16(&boot[16]) + i;
            if (sector < 1 || sector > count_) break;
            const auto bytes = image.sector(sector);
            bitmap_.insert(bitmap_.end(), bytes.begin(), bytes.end());
        }
    }

    // The order matters: boot and bitmap sectors are claimed first, so a file that overlaps them
    // is the one reported as the second owner, and checkBitmap needs the owners of the whole tree.
    void checkAll() {
        const auto boot = image_.sector(1);
        // Three boot sectors, or a single one of 512 bytes.
        for (std::uint32_t n = 1; n <= (size_ == 512 ? 1u : 3u); ++n)
            claim(n, "boot sectors");
        for (std::uint32_t i = 0; i < boot[15]; ++i)
            claim(le16(&boot[16]) + i, "bitmap");
        walkDirectory(le16(&boot[9]), "", 0, 0);
        checkBitmap();
    }

    std::vector<std::string> problems;
    std::vector<SpartaFileRecord> files;

private:
    // The highest bit of a byte stands for the lowest sector, and a set bit means free: sector 10
    // is byte 1, mask 0x20. Sectors beyond the loaded bitmap count as used.
    bool isFree(std::uint32_t n) const {
        return n / 8 < bitmap_.size() && (bitmap_[n / 8] & (0x80 >> (n % 8))) != 0;
    }

    void claim(std::uint32_t n, const std::string& owner) {
        if (n < 1 || n > count_) {
            problems.push_back(owner + ": sector " + std::to_string(n) + " is off the disk");
            return;
        }
        // An owner claims its sectors in one go, before anything below it is walked, so comparing
        // with the last name is enough to avoid storing it once per sector.
        if (ownerNames_.empty() || ownerNames_.back() != owner) ownerNames_.push_back(owner);
        // The first owner keeps the sector; later claims only add a problem.
        if (owners_[n] >= 0) {
            problems.push_back("sector " + std::to_string(n) + " is owned by " +
                               ownerNames_[owners_[n]] + " and " + owner);
            return;
        }
        owners_[n] = static_cast<int>(ownerNames_.size() - 1);
    }

    // The map chain and data sectors of one file or directory, claimed for `owner`.
    bool readMaps(std::uint32_t first, const std::string& owner, std::vector<std::uint32_t>& data) {
        std::set<std::uint32_t> seen;
        std::uint32_t previous = 0;
        // Bytes 0-1 of a map sector link to the next map, 0 ending the chain, and bytes 2-3 link
        // back, 0 in the first map. The range test in the body runs before the sector is read, and
        // the set of seen maps ends a loop.
        for (std::uint32_t m = first; m != 0; previous = m, m = le16(&image_.sector(m)[0])) {
            if (m > count_ || !seen.insert(m).second) {
                problems.push_back(owner + ": map chain leaves the disk or loops");
                return false;
            }
            claim(m, owner);
            const auto map = image_.sector(m);
            if (le16(&map[2]) != previous) problems.push_back(owner + ": wrong back link in map");
            // Sector numbers fill the map after the two links: 62 of them in 128 bytes, 126 in
            // 256.
            for (std::size_t p = 4; p + 1 < map.size(); p += 2)
                data.push_back(le16(&map[p]));
        }
        // Zeros at the end are unused map slots. Zeros further in are holes and must stay, since a
        // sector's position in the list gives its place in the file.
        while (!data.empty() && data.back() == 0)
            data.pop_back();
        for (const std::uint32_t n : data) {
            if (n != 0) claim(n, owner);
        }
        return true;
    }

    // Holes leave the zeros set by assign. With 128-byte sectors, 300 bytes take three sectors and
    // only 44 bytes of the third. The result is false when the list ends early or names a sector
    // off the disk.
    bool readBytes(const std::vector<std::uint32_t>& data, std::uint32_t length, Bytes& into) {
        into.assign(length, 0);
        for (std::size_t i = 0; i * size_ < length; ++i) {
            if (i >= data.size() || data[i] > count_) return false;
            if (data[i] == 0) continue;
            const auto sector = image_.sector(data[i]);
            for (std::size_t j = 0; j < size_ && i * size_ + j < length && j < sector.size(); ++j) {
                into[i * size_ + j] = sector[j];
            }
        }
        return true;
    }

    // `map` is the directory's first map sector and `parent` that of the directory above; the root
    // is level 0 and has no parent to check.
    void walkDirectory(std::uint32_t map, const std::string& path, std::uint32_t parent,
                       int level) {
        const std::string owner = path.empty() ? "root directory" : path;
        // Entering each first map only once keeps a directory that links back to an ancestor from
        // recursing forever.
        if (!walked_.insert(map).second) {
            problems.push_back(owner + ": directory linked twice");
            return;
        }
        std::vector<std::uint32_t> data;
        if (!readMaps(map, owner, data)) return;
        if (data.empty() || data[0] == 0 || data[0] > count_) {
            problems.push_back(owner + ": directory has no first sector");
            return;
        }
        // The length is in the header itself, so the first data sector has to be read before the
        // rest and cannot be a hole.
        std::uint32_t length = le24(&image_.sector(data[0])[3]);
        const auto held = static_cast<std::uint32_t>(data.size() * size_);
        // Only lengths up to 65536 are cut to what the map holds; longer ones fail the limit below
        // as unreadable. For example, a header of 300 bytes over two 128-byte sectors is read as
        // 256.
        const bool cut = length > held && length <= 65536;
        if (cut) {
            // Read what the map holds; the entries must end inside it.
            problems.push_back(owner + ": header says " + std::to_string(length) +
                               " bytes, the map holds " + std::to_string(held));
            length = held;
        }
        Bytes directory;
        if (length < entryLength || length > 65536 || !readBytes(data, length, directory) ||
            (cut && !hasEndMark(directory))) {
            problems.push_back(owner + ": unreadable directory");
            return;
        }
        if (level > 0 && le16(&directory[1]) != parent) {
            problems.push_back(owner + ": header does not name its parent");
        }
        if (level > deepestWalkedLevel) {
            problems.push_back(owner + ": directories nested too deep");
            return;
        }
        walkEntries(directory, map, path, level);
    }

    // An entry slot with status 0 lies wholly inside the bytes.
    static bool hasEndMark(const Bytes& directory) {
        std::size_t p = entryLength;
        while (p + entryLength <= directory.size() && directory[p] != 0)
            p += entryLength;
        return p + entryLength <= directory.size();
    }

    void walkEntries(const Bytes& directory, std::uint32_t map, const std::string& path,
                     int level) {
        std::set<std::string> names;
        for (std::size_t p = entryLength; p + entryLength <= directory.size(); p += entryLength) {
            const std::uint8_t* entry = &directory[p];
            // Status 0 ends the directory, while an entry without bit 0x08, such as a deleted one
            // (0x10), is passed over and the search goes on.
            if (entry[0] == 0) break;
            if ((entry[0] & 0x08) == 0) continue;
            const std::string name = displayName(entry + 6, entry + 14);
            const std::string full = path.empty() ? name : path + "\\" + name;
            // Compares the 11 stored bytes of name and extension, not the displayed text.
            if (!names.insert(std::string(entry + 6, entry + 17)).second) {
                problems.push_back(full + ": duplicate name");
            }
            if (entry[0] & 0x20) {
                // The record goes in before the descent, so a directory precedes its contents.
                // Deeper levels are still walked for their sectors, just not listed.
                if (level <= deepestListedLevel) files.push_back({full, true, 0, {}});
                walkDirectory(le16(entry + 1), full, map, level + 1);
            } else {
                walkFile(full, le16(entry + 1), le24(entry + 3), level <= deepestListedLevel);
            }
        }
    }

    void walkFile(const std::string& path, std::uint32_t first, std::uint32_t size, bool listed) {
        std::vector<std::uint32_t> data;
        if (!readMaps(first, path, data)) return;
        // Rounds up: 300 bytes in 128-byte sectors need (300 + 127) / 128 = 3, and an empty file
        // needs none. Holes count as data sectors here.
        if (data.size() != (size + size_ - 1) / size_) {
            problems.push_back(path + ": size " + std::to_string(size) + " does not match " +
                               std::to_string(data.size()) + " data sectors");
        }
        SpartaFileRecord record{path, false, size, {}};
        // A failed read still leaves a record; readSpartaFiles turns the problem text into an
        // exception.
        if (readContents_ && !readBytes(data, size, record.contents)) {
            problems.push_back(path + ": unreadable");
        }
        if (listed) files.push_back(std::move(record));
    }

    void checkBitmap() {
        // The bit of sector 0 goes into the total although no such sector exists, while bits past
        // the last sector do not.
        std::uint32_t free = isFree(0) ? 1 : 0;
        for (std::uint32_t n = 1; n <= count_; ++n) {
            const bool owned = owners_[n] >= 0;
            if (isFree(n)) ++free;
            if (owned && isFree(n)) {
                problems.push_back("sector " + std::to_string(n) + " of " +
                                   ownerNames_[owners_[n]] + " is marked free");
            } else if (!owned && !isFree(n) && n != count_) {  // formatters keep the last one
                problems.push_back("sector " + std::to_string(n) + " is used by nothing");
            }
        }
        const std::uint32_t stored = le16(&image_.sector(1)[13]);
        // The boot sector has 16 bits for the count, so only the low 16 bits of the total are
        // compared.
        if (stored != (free & 0xFFFF)) {
            problems.push_back("free count " + std::to_string(stored) + " but bitmap has " +
                               std::to_string(free));
        }
    }

    const DiskImage& image_;
    std::uint32_t size_;
    std::uint32_t count_;
    bool readContents_;
    Bytes bitmap_;             // the bitmap sectors' bytes in order
    std::vector<int> owners_;  // by sector: index into ownerNames_, -1 for none
    std::vector<std::string> ownerNames_;
    std::set<std::uint32_t> walked_;
};

}  // namespace

// Contents are not read here; bad sector numbers and wrong sizes are found from the maps alone.
std::vector<std::string> checkSpartaDisk(const DiskImage& image) {
    SpartaWalk walk(image, false);
    walk.checkAll();
    return walk.problems;
}

std::vector<SpartaFileRecord> readSpartaFiles(const DiskImage& image) {
    SpartaWalk walk(image, true);
    walk.checkAll();
    for (const std::string& problem : walk.problems) {
        // The choice rests on the wording of the problem texts: "loops" also matches a map chain
        // that leaves the disk. Changing those texts changes what throws; other problems still let
        // the list through.
        if (problem.find("unreadable") != std::string::npos ||
            problem.find("loops") != std::string::npos) {
            throw std::runtime_error(problem);
        }
    }
    return walk.files;
}

}  // namespace atr::test
