#pragma once
// A small in-memory engine for handler tests: a tree of named nodes that remembers what the
// handlers asked of it. It follows the engine contract (depth-first listing, records found again
// by entryIndex, "disk full" when the byte capacity is used up) and nothing more.
#include <cstdint>
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "image/disk_image.h"

namespace atr::test {

class FakeFs : public FileSystem {
public:
    struct Node {
        int parent = -1;  // index of the directory node, -1 for the root
        std::string name;
        bool directory = false;
        bool deleted = false;
        bool locked = false;
        bool damaged = false;  // readFile fails
        Bytes data;
        fileTime time;
    };

    explicit FakeFs(DiskImage& image) : FileSystem(image) {}

    // Builders: path is the full in-image path; the parent directory must exist.
    FakeFs& addDirectory(const std::string& path, fileTime time = {});
    FakeFs& addFile(const std::string& path, Bytes data, fileTime time = {});
    Node& node(const std::string& path);  // a live node; throws when there is none

    std::string name = "Fake DOS";
    std::string volume;
    bool subdirectories = true;
    bool readOnly = false;
    std::uint32_t capacity = 100000;     // bytes of file data the disk holds
    std::vector<Node> nodes;             // in directory order
    std::vector<std::string> deletions;  // paths in the order deleteFile removed them

    std::string dosName() const override { return name; }
    bool hasSubdirectories() const override { return subdirectories; }
    bool hasTimestamps() const override { return true; }
    bool isReadOnly() const override { return readOnly; }
    std::string volumeName() const override { return volume; }
    std::vector<DirEntry> listDirectory(bool includeDeleted) const override;
    Bytes readFile(const DirEntry& entry) const override;
    std::uint32_t freeSectors() const override;
    std::uint32_t bytesPerDataSector() const override { return 125; }

private:
    void doWriteFile(const std::string& dirPath, const std::string& atariName,
                     const Bytes& contents, const fileTime& time) override;
    void doDeleteFile(const DirEntry& entry) override;
    void doUndeleteFile(const DirEntry& entry) override;
    void doRenameFile(const DirEntry& entry, const std::string& atariName) override;
    void doMakeDirectory(const std::string& dirPath, const std::string& atariName,
                         const fileTime& time) override;
    void doClearFreeSpace() override {}

    void listChildren(int parent, const std::string& parentPath, bool includeDeleted,
                      std::vector<DirEntry>& out) const;
    int directoryIndex(const std::string& dirPath) const;  // -1 for the root
    int liveChild(int parent, const std::string& name) const;
    std::uint32_t usedBytes() const;
    void refuseWhenReadOnly() const;
};

}  // namespace atr::test
