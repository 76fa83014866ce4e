/*
 * Builds a SpartaDOS disk image step by step, keeping for each path a node with its map sectors,
 * data sectors and, for directories, the directory bytes. Adding something allocates its sectors,
 * writes its maps and data, then appends an entry to the parent's bytes and rewrites the parent's
 * changed sectors. The bitmap in the image is the record of free sectors, and the count in the
 * boot sector is brought up to date after each change. Parents must be added before their
 * children, and lookups ignore case because node keys are upper case.
 */
#include "support/sparta_builder.h"

#include <algorithm>
#include <stdexcept>

#include "fs/names.h"

namespace atr::test {

namespace {

constexpr std::uint32_t firstBitmapSector = 4;
constexpr std::size_t entryLength = 23;

// Rounds up: 129 bytes in sectors of 128 need 2, and 0 bytes need 0.
std::size_t ceilDiv(std::size_t value, std::size_t divisor) {
    return (value + divisor - 1) / divisor;
}

// A\B\C.TXT gives A\B and C.TXT; a name without a backslash gets "" as its parent, the key of the
// root node.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos) return {"", path};
    return {path.substr(0, cut), path.substr(cut + 1)};
}

// +0 status, +1 first map, +3 size (24 bits), +6 name, +14 extension, +17 d m y h m s.
Bytes makeEntry(std::uint8_t status, std::uint32_t firstMap, std::uint32_t size,
                const std::string& name, const fileTime& time) {
    Bytes entry(entryLength, 0);
    entry[0] = status;
    putLe16(&entry[1], firstMap);
    putLe24(&entry[3], size);
    const auto [base, extension] = splitAtariName(name);
    std::copy(base.begin(), base.end(), entry.begin() + 6);
    std::copy(extension.begin(), extension.end(), entry.begin() + 14);
    // Without a year the six time bytes stay zero. The year is stored as two digits: 1994 becomes
    // 94.
    if (time.year > 0) {
        const int fields[] = {time.day,  time.month,  time.year % 100,
                              time.hour, time.minute, time.second};
        for (int i = 0; i < 6; ++i)
            entry[17 + i] = static_cast<std::uint8_t>(fields[i]);
    }
    return entry;
}

// 0x80 for 128 bytes, 0 for 256, 1 for 512.
std::uint8_t sectorSizeCode(std::uint16_t sectorSize) {
    return static_cast<std::uint8_t>(sectorSize == 128 ? 0x80 : sectorSize / 256 - 1);
}

}  // namespace

SpartaBuilder::SpartaBuilder(std::uint16_t sectorSize, std::uint32_t sectorCount,
                             std::uint8_t version)
    : image_(makeBlankImage(sectorSize, sectorCount)),
      sectorSize_(sectorSize),
      sectorCount_(sectorCount),
      keptForDeleted_(sectorCount + 1, false) {
    // Sector numbers are stored in 16 bits, hence the upper bound.
    if (sectorCount > 65535 || sectorCount < 8) throw std::invalid_argument("sector count");
    // The bitmap has bits for 0 to sectorCount, hence the extra byte: 720 sectors take 91 bytes,
    // one sector of 128, while 1040 take 131 bytes and so two.
    const auto bitmapSectors = static_cast<std::uint32_t>(ceilDiv(sectorCount / 8 + 1, sectorSize));
    auto boot = image_.sector(1);
    boot[1] = 3;                                          // +1 boot sectors
    boot[7] = sectorSize == 512 ? 0x40 : 0x80;            // +7 SpartaDOS signature
    putLe16(&boot[11], sectorCount);                      // +11 total sectors
    boot[15] = static_cast<std::uint8_t>(bitmapSectors);  // +15 bitmap sectors
    putLe16(&boot[16], firstBitmapSector);                // +16 first bitmap sector
    boot[31] = sectorSizeCode(sectorSize);                // +31 sector size code
    boot[32] = version;                                   // +32 file-system version
    volumeName("TESTDISK");
    // Frees just the sectors behind the bitmap; with 720 sectors of 128 bytes these are 5 to 720.
    for (std::uint32_t n = firstBitmapSector + bitmapSectors; n <= sectorCount; ++n) {
        setBit(n, true);
    }
    // The root has no parent entry, so the boot sector points to its first map. That map stays
    // first when the directory grows, so the pointer needs no update.
    Node root;
    root.maps.push_back(allocate());
    root.directory = makeEntry(0x28, 0, entryLength, "MAIN", {});
    putLe16(&image_.sector(1)[9], root.maps.front());  // +9 root directory map
    writeDirectory(root);
    nodes_[""] = root;
    recountFree();
}

void SpartaBuilder::volumeName(const std::string& name) {
    auto field = image_.sector(1).subspan(22, 8);  // +22 volume name
    std::fill(field.begin(), field.end(), ' ');
    // Longer names are cut to eight characters, shorter ones keep the spaces filled in above.
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 8), field.begin());
}

void SpartaBuilder::setDosFile(std::uint32_t firstMap) {
    putLe16(&image_.sector(1)[40], firstMap);  // +40 DOS file map
}

// For tests that change the bitmap by hand. A sector kept for a deleted file is still not
// allocated after being freed here.
void SpartaBuilder::setFree(std::uint32_t n, bool free) {
    setBit(n, free);
    recountFree();
}

void SpartaBuilder::setBit(std::uint32_t n, bool free) {
    // allocate() starts at searchFrom_, so it must move back or a freed lower sector would not be
    // found.
    if (free) searchFrom_ = std::min(searchFrom_, n);
    const std::uint32_t byteIndex = n / 8;
    std::uint8_t& byte =
        image_.sector(firstBitmapSector + byteIndex / sectorSize_)[byteIndex % sectorSize_];
    // The highest bit comes first: sector 10 is in byte 1 with mask 0x80 >> 2 = 0x20.
    const auto mask = static_cast<std::uint8_t>(0x80 >> (n % 8));
    byte = static_cast<std::uint8_t>(free ? (byte | mask) : (byte & ~mask));
}

std::uint32_t SpartaBuilder::freeSectors() const {
    // Returns the count stored in the boot sector, which setBit alone does not change.
    return le16(&image_.sector(1)[13]);
}

void SpartaBuilder::recountFree() {
    // Goes through the bitmap one sector at a time, 1024 bits for sectors of 128 bytes, fetching
    // each bitmap sector once.
    const std::uint32_t bitsPerSector = sectorSize_ * 8;
    std::uint32_t count = 0;
    for (std::uint32_t first = 0; first <= sectorCount_; first += bitsPerSector) {
        const auto bitmap = image_.sector(firstBitmapSector + first / bitsPerSector);
        for (std::uint32_t n = first; n <= sectorCount_ && n < first + bitsPerSector; ++n) {
            if (bitmap[(n - first) / 8] & (0x80 >> (n % 8))) ++count;
        }
    }
    putLe16(&image_.sector(1)[13], count);  // +13 free sectors
}

std::uint32_t SpartaBuilder::allocate() {
    const std::uint32_t bitsPerSector = sectorSize_ * 8;
    // Everything below searchFrom_ is used or kept, until setBit frees a sector there.
    for (std::uint32_t n = std::max(searchFrom_, firstBitmapSector); n <= sectorCount_; ++n) {
        const auto bitmap = image_.sector(firstBitmapSector + n / bitsPerSector);
        const std::uint8_t byte = bitmap[(n % bitsPerSector) / 8];
        if (byte == 0) {
            // The loop's increment then goes on to the next group: 19 becomes 23, then 24.
            n |= 7;  // no free sector among these eight
            continue;
        }
        // Sectors of deleted files are free in the bitmap but are passed over, so their old
        // contents stay intact for undelete tests.
        if ((byte & (0x80 >> (n % 8))) && !keptForDeleted_[n]) {
            setBit(n, false);
            // Marking a sector used does not move searchFrom_, so it is advanced here.
            searchFrom_ = n + 1;
            return n;
        }
    }
    throw std::runtime_error("SpartaBuilder: disk full");
}

void SpartaBuilder::writeMaps(Node& node) {
    // A map starts with two links of two bytes and then holds two bytes per sector number: 62
    // numbers in 128 bytes, 126 in 256.
    const std::size_t perMap = (sectorSize_ - 4) / 2;
    // Even an empty file gets one map, because its directory entry must point to one.
    const std::size_t needed = std::max<std::size_t>(1, ceilDiv(node.data.size(), perMap));
    // New maps are added at the end, so the first map, which entries point to, stays the same.
    while (node.maps.size() < needed)
        node.maps.push_back(allocate());
    for (std::size_t i = 0; i < node.maps.size(); ++i) {
        auto map = image_.sector(node.maps[i]);
        std::fill(map.begin(), map.end(), 0);
        // Map sectors form a chain in both directions, with 0 at either end.
        putLe16(&map[0], i + 1 < node.maps.size() ? node.maps[i + 1] : 0);  // +0 next
        putLe16(&map[2], i > 0 ? node.maps[i - 1] : 0);                     // +2 previous
        for (std::size_t j = 0; j < perMap && i * perMap + j < node.data.size(); ++j) {
            putLe16(&map[4 + 2 * j], node.data[i * perMap + j]);
        }
    }
}

// Writes the header sector and the sectors from `changedFrom` on (the rest is unchanged).
void SpartaBuilder::writeDirectory(Node& node, std::size_t changedFrom) {
    // The directory's first entry describes the directory itself and holds its length in bytes, so
    // it changes with each entry added.
    putLe24(&node.directory[3], static_cast<std::uint32_t>(node.directory.size()));
    const std::size_t mapsBefore = node.maps.size();
    const std::size_t dataBefore = node.data.size();
    while (node.data.size() < ceilDiv(node.directory.size(), sectorSize_)) {
        node.data.push_back(allocate());
    }
    // The maps need writing when a data sector was added, when there was no map yet, or when the
    // whole directory is written.
    if (node.data.size() != dataBefore || mapsBefore == 0 || changedFrom == 0) writeMaps(node);
    for (std::size_t i = 0; i < node.data.size(); ++i) {
        // Sector 0 is written each time for the length in its header. With sectors of 128 bytes
        // and a change at byte 276, sector 1 ends at 256 and is skipped, while sector 2 is
        // written.
        if (i != 0 && (i + 1) * sectorSize_ <= changedFrom) continue;
        auto bytes = image_.sector(node.data[i]);
        std::fill(bytes.begin(), bytes.end(), 0);
        const std::size_t start = i * sectorSize_;
        if (start >= node.directory.size()) continue;
        const std::size_t count = std::min<std::size_t>(sectorSize_, node.directory.size() - start);
        std::copy_n(node.directory.begin() + static_cast<std::ptrdiff_t>(start), count,
                    bytes.begin());
    }
}

// Links a finished node into its parent and returns its first map. The node must already have a
// map. A path added twice leaves both entries in the directory, but lookups then find the later
// one.
std::uint32_t SpartaBuilder::addEntry(const std::string& path, Bytes entry, Node node) {
    const auto [parentPath, name] = splitPath(path);
    Node& parent = nodes_.at(upperCase(parentPath));
    node.parent = upperCase(parentPath);
    // Taken before the entry is appended: the first child is at 23, right behind the header entry,
    // the second at 46. patchEntry relies on it.
    node.entryOffset = parent.directory.size();
    putLe16(&entry[1], node.maps.front());
    parent.directory.insert(parent.directory.end(), entry.begin(), entry.end());
    // This can allocate a sector for the parent, so the free count is taken afterwards.
    writeDirectory(parent, node.entryOffset);
    nodes_[upperCase(path)] = node;
    recountFree();
    return node.maps.front();
}

std::uint32_t SpartaBuilder::addFile(const std::string& path, const Bytes& contents,
                                     const fileTime& time, std::uint8_t status,
                                     const std::vector<std::size_t>& holes) {
    const std::size_t dataCount = ceilDiv(contents.size(), sectorSize_);
    // The same sum as in writeMaps, done early so that the maps get their sectors before the data:
    // 8000 bytes in sectors of 128 are 63 data sectors and need 2 maps.
    const std::size_t mapCount =
        std::max<std::size_t>(1, ceilDiv(dataCount, (sectorSize_ - 4) / 2));
    Node node;
    for (std::size_t i = 0; i < mapCount; ++i)
        node.maps.push_back(allocate());
    for (std::size_t i = 0; i < dataCount; ++i) {
        // Holes are positions in the file's list of data sectors, counted from 0. A hole takes no
        // sector and is entered in the map as 0.
        const bool hole = std::count(holes.begin(), holes.end(), i) > 0;
        node.data.push_back(hole ? 0 : allocate());
    }
    writeMaps(node);
    for (std::size_t i = 0; i < dataCount; ++i) {
        if (node.data[i] == 0) continue;
        auto bytes = image_.sector(node.data[i]);
        // Clears the whole sector, so that nothing old remains behind the end of the contents.
        std::fill(bytes.begin(), bytes.end(), 0);
        const std::size_t count =
            std::min<std::size_t>(sectorSize_, contents.size() - i * sectorSize_);
        std::copy_n(contents.begin() + static_cast<std::ptrdiff_t>(i * sectorSize_), count,
                    bytes.begin());
    }
    const auto name = splitPath(path).second;
    const std::uint32_t firstMap = addEntry(
        path, makeEntry(status, 0, static_cast<std::uint32_t>(contents.size()), name, time), node);
    // Freed only now, so that the directory's growth cannot take the deleted file's sectors.
    if ((status & 0x18) == 0x10) {
        // Reached when status bit 4 is set and bit 3 is clear, as in 0x10 but not 0x18: a deleted
        // entry, whose sectors go back to the bitmap.
        for (const std::uint32_t n : node.maps)
            setBit(n, true);
        for (const std::uint32_t n : node.data) {
            // A hole has no sector to free; setting bit 0 would add one to the free count.
            if (n != 0) setBit(n, true);
        }
        for (const std::uint32_t n : node.maps)
            keptForDeleted_[n] = true;
        // Holes mark slot 0 here, which has no effect because allocate() starts at the first
        // bitmap sector.
        for (const std::uint32_t n : node.data)
            keptForDeleted_[n] = true;
        // addEntry counted while these sectors were still in use, so the count is taken again.
        recountFree();
    }
    return firstMap;
}

std::uint32_t SpartaBuilder::addDirectory(const std::string& path, const fileTime& time) {
    const auto [parentPath, name] = splitPath(path);
    Node node;
    node.maps.push_back(allocate());
    // Inside the new directory the header entry points to the parent's first map; the entry that
    // addEntry puts into the parent points to the new directory's own map.
    node.directory =
        makeEntry(0x28, nodes_.at(upperCase(parentPath)).maps.front(), entryLength, name, time);
    writeDirectory(node);
    return addEntry(path, makeEntry(0x28, 0, 0, name, time), node);
}

const std::vector<std::uint32_t>& SpartaBuilder::mapSectors(const std::string& path) const {
    return nodes_.at(upperCase(path)).maps;
}

// Holes appear in this list as 0, so positions match the file's sectors in order.
const std::vector<std::uint32_t>& SpartaBuilder::dataSectors(const std::string& path) const {
    return nodes_.at(upperCase(path)).data;
}

// Overwrites raw bytes of an entry, for instance its size at offset 3. Offset and length must stay
// within the entry's 23 bytes, or the next entry is hit. The node is left alone, so mapSectors and
// dataSectors still give the sectors as first built.
void SpartaBuilder::patchEntry(const std::string& path, std::size_t offset, const Bytes& bytes) {
    const Node& node = nodes_.at(upperCase(path));
    Node& parent = nodes_.at(node.parent);
    // The patch goes into the parent's kept bytes, not just the image, so it survives later
    // rewrites of the directory.
    std::copy(bytes.begin(), bytes.end(),
              parent.directory.begin() + static_cast<std::ptrdiff_t>(node.entryOffset + offset));
    writeDirectory(parent, node.entryOffset + offset);
}

}  // namespace atr::test
