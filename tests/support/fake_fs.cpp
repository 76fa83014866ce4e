/*
 * Keeps a file system in memory as one flat list of nodes, each naming its parent by index, with
 * -1 for the root. Listings turn nodes into entries whose entryIndex is the position in that list,
 * and the read and change operations use it to find the node again. Nodes are only flagged as
 * deleted, never removed, so these indexes stay valid and undeleting finds the old data. Paths are
 * not stored but rebuilt from the parents on each listing.
 */
#include "support/fake_fs.h"

#include "fs/names.h"

namespace atr::test {

namespace {

// A path without a separator lies in the root, given as an empty string: "A\B\C.TXT" gives "A\B",
// and "C.TXT" gives "".
std::string parentOf(const std::string& path) {
    const std::size_t separator = path.rfind('\\');
    return separator == std::string::npos ? "" : path.substr(0, separator);
}

std::string lastLevel(const std::string& path) {
    const std::size_t separator = path.rfind('\\');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

FakeFs& FakeFs::addDirectory(const std::string& path, fileTime time) {
    makeDirectory(parentOf(path), lastLevel(path), time);
    return *this;
}

// Appends the node directly, without the read-only, capacity and duplicate checks of doWriteFile,
// so a test can set up any state. The parent directory must exist, or directoryIndex throws.
FakeFs& FakeFs::addFile(const std::string& path, Bytes data, fileTime time) {
    Node added;
    added.parent = directoryIndex(parentOf(path));
    added.name = lastLevel(path);
    added.data = std::move(data);
    added.time = time;
    nodes.push_back(std::move(added));
    return *this;
}

// Finds live nodes only; a deleted one throws like a missing one.
FakeFs::Node& FakeFs::node(const std::string& path) {
    const int index = liveChild(directoryIndex(parentOf(path)), lastLevel(path));
    if (index < 0) throw AtrError("fake: no node " + path);
    return nodes[static_cast<std::size_t>(index)];
}

std::vector<DirEntry> FakeFs::listDirectory(bool includeDeleted) const {
    std::vector<DirEntry> entries;
    listChildren(-1, "", includeDeleted, entries);
    return entries;
}

void FakeFs::listChildren(int parent, const std::string& parentPath, bool includeDeleted,
                          std::vector<DirEntry>& out) const {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        // A deleted node is listed as neither directory nor locked, so the recursion below does
        // not enter a deleted directory, even when deleted entries are wanted.
        if (n.parent != parent || (n.deleted && !includeDeleted)) continue;
        DirEntry entry;
        entry.fileName = n.name;
        entry.path = parentPath.empty() ? n.name : parentPath + "\\" + n.name;
        entry.isDirectory = n.directory && !n.deleted;
        entry.isDeleted = n.deleted;
        entry.isLocked = n.locked && !n.deleted;
        entry.size = static_cast<std::uint32_t>(n.data.size());
        // Rounds up to sectors of 125 data bytes: 0 bytes give 0, 125 give 1 and 126 give 2.
        entry.sectorCount = (entry.size + 124) / 125;
        entry.time = n.time;
        entry.autorunSlot = autorunSlotOf(n.name, autorunExtension);
        entry.isDamaged = n.damaged;
        // The root has parent -1 and so becomes location 0; the directory at index 4 becomes 5.
        entry.dirLocation = static_cast<std::uint32_t>(parent + 1);
        entry.entryIndex = static_cast<std::uint32_t>(i);
        out.push_back(entry);
        // Children follow their directory at once, which makes the listing depth first.
        if (entry.isDirectory) listChildren(static_cast<int>(i), entry.path, includeDeleted, out);
    }
}

// Deleted files can still be read, because deletion keeps the data.
Bytes FakeFs::readFile(const DirEntry& entry) const {
    const Node& n = nodes.at(entry.entryIndex);
    if (n.damaged) throw AtrError("damaged sector chain in " + entry.path);
    return n.data;
}

void FakeFs::doWriteFile(const std::string& dirPath, const std::string& atariName,
                         const Bytes& contents, const fileTime& time) {
    refuseWhenReadOnly();
    const int parent = directoryIndex(dirPath);
    const int existing = liveChild(parent, atariName);
    std::uint32_t freed = 0;
    if (existing >= 0) {
        const Node& old = nodes[static_cast<std::size_t>(existing)];
        if (old.directory) throw AtrError("a directory of this name exists");
        if (old.locked) throw AtrError("file is locked");
        freed = static_cast<std::uint32_t>(old.data.size());
    }
    // The replaced file's bytes count as free: with capacity 1000 and 900 used, replacing 300
    // bytes by 400 just fits. All checks come before the first change, so a refused write leaves
    // the old file intact.
    if (usedBytes() - freed + contents.size() > capacity) throw DiskFullError();
    if (existing >= 0) {
        // Overwriting in place keeps the index, the stored spelling of the name and the damaged
        // flag.
        nodes[static_cast<std::size_t>(existing)].data = contents;
        nodes[static_cast<std::size_t>(existing)].time = time;
        return;
    }
    Node added;
    added.parent = parent;
    added.name = atariName;
    added.data = contents;
    added.time = time;
    nodes.push_back(std::move(added));
}

void FakeFs::doDeleteFile(const DirEntry& entry) {
    refuseWhenReadOnly();
    Node& n = nodes.at(entry.entryIndex);
    if (n.locked) throw AtrError("file is locked");
    // Only live children block the deletion; deleted ones do not count.
    for (const Node& other : nodes) {
        if (other.parent == static_cast<int>(entry.entryIndex) && !other.deleted) {
            throw AtrError("directory not empty");
        }
    }
    n.deleted = true;
    // Records the paths in the order of deletion; refused deletions are not recorded.
    deletions.push_back(entry.path);
}

void FakeFs::doUndeleteFile(const DirEntry& entry) {
    refuseWhenReadOnly();
    Node& n = nodes.at(entry.entryIndex);
    if (!n.deleted) throw AtrError("file is not deleted");
    if (n.damaged) throw AtrError("cannot undelete, sectors were reused");
    n.deleted = false;
}

void FakeFs::doRenameFile(const DirEntry& entry, const std::string& atariName) {
    refuseWhenReadOnly();
    Node& n = nodes.at(entry.entryIndex);
    if (liveChild(n.parent, atariName) >= 0) throw AtrError("a file with this name exists");
    // Children refer to their parent by index, so renaming a directory changes their paths at the
    // next listing without touching them.
    n.name = atariName;
}

void FakeFs::doMakeDirectory(const std::string& dirPath, const std::string& atariName,
                             const fileTime& time) {
    refuseWhenReadOnly();
    if (!subdirectories) throw AtrError("this DOS has no subdirectories");
    const int parent = directoryIndex(dirPath);
    const int existing = liveChild(parent, atariName);
    if (existing >= 0) {
        // Making a directory that exists succeeds and leaves its time unchanged.
        if (nodes[static_cast<std::size_t>(existing)].directory) return;
        throw AtrError("a file of this name exists");
    }
    Node added;
    added.parent = parent;
    added.name = atariName;
    added.directory = true;
    added.time = time;
    nodes.push_back(std::move(added));
}

std::uint32_t FakeFs::freeSectors() const {
    // Only whole sectors count; a remaining part of one is dropped.
    return (capacity - usedBytes()) / bytesPerDataSector();
}

int FakeFs::directoryIndex(const std::string& dirPath) const {
    if (dirPath.empty()) return -1;
    // Compares full paths without regard to case. It searches the live listing, so a deleted
    // directory counts as not found.
    for (const DirEntry& entry : listDirectory(false)) {
        if (entry.isDirectory && upperCase(entry.path) == upperCase(dirPath)) {
            return static_cast<int>(entry.entryIndex);
        }
    }
    throw AtrError("directory not found: " + dirPath);
}

int FakeFs::liveChild(int parent, const std::string& childName) const {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        // Skipping deleted nodes lets a new file take a deleted one's name. If a test added
        // duplicates, the first is found.
        if (n.parent == parent && !n.deleted && upperCase(n.name) == upperCase(childName)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::uint32_t FakeFs::usedBytes() const {
    std::uint32_t used = 0;
    for (const Node& n : nodes) {
        if (!n.deleted) used += static_cast<std::uint32_t>(n.data.size());
    }
    return used;
}

void FakeFs::refuseWhenReadOnly() const {
    // Each changing operation calls this first, so on a read-only disk this error comes before any
    // other and nothing is changed.
    if (readOnly) throw AtrError(name + " disks are read-only");
}

}  // namespace atr::test
