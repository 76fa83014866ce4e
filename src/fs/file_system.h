#pragma once
// The one interface through which the front end and the template builder reach every DOS.
#include <cstdint>
#include <string>
#include <vector>

#include "fs/atr_error.h"
#include "fs/consistency.h"
#include "fs/dir_entry.h"
#include "fs/file_time.h"
#include "image/bytes.h"

namespace atr {

class DiskImage;

class FileSystem {
public:
    explicit FileSystem(DiskImage& diskImage) : image(&diskImage) {}
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem() = default;

    virtual std::string dosName() const = 0;
    virtual bool hasSubdirectories() const = 0;
    virtual bool hasTimestamps() const = 0;
    virtual bool isReadOnly() const = 0;
    virtual std::string volumeName() const = 0;
    // Every entry of every directory, depth first: a directory's entry, then its contents.
    virtual std::vector<DirEntry> listDirectory(bool includeDeleted) const = 0;
    virtual Bytes readFile(const DirEntry& entry) const = 0;

    // The changes. Each runs inside an ImageCheckpoint: one that fails leaves the image as it
    // was, whatever the engine had written before it gave up, so no engine keeps copies itself.
    // Creates the file, replacing one of the same name. dirPath is "" for the root.
    void writeFile(const std::string& dirPath, const std::string& atariName, const Bytes& contents,
                   const fileTime& time);
    void deleteFile(const DirEntry& entry);
    void undeleteFile(const DirEntry& entry);
    void renameFile(const DirEntry& entry, const std::string& atariName);
    // An existing directory of that name is accepted silently.
    void makeDirectory(const std::string& dirPath, const std::string& atariName,
                       const fileTime& time);
    // Zeroes every free sector and purges deleted directory entries.
    void clearFreeSpace();

    // The consistency check, one finding per problem. The base names the live entries that the
    // listing marks damaged; engines with a free map compare it with what every structure owns.
    virtual std::vector<Finding> checkConsistency() const;
    // What can be repaired without guessing at user data: the free map and its counters rebuilt
    // from what the live structures own, and counts that a chain proves; one text per repair.
    // Engines that cannot repair refuse.
    std::vector<std::string> repair();

    virtual std::uint32_t freeSectors() const = 0;
    virtual std::uint32_t bytesPerDataSector() const = 0;

    DiskImage* image;              // not owned; the engine never outlives it
    std::string autorunExtension;  // "", "AR" or "WR"
    bool isFreeDos = false;
    bool isFreeDos2 = false;
    // What the engine found odd about the disk when it was opened, and how it reads it anyway.
    std::vector<std::string> openWarnings;

protected:
    // What the engine does for each change; called only by the change of the same name.
    virtual void doWriteFile(const std::string& dirPath, const std::string& atariName,
                             const Bytes& contents, const fileTime& time) = 0;
    virtual void doDeleteFile(const DirEntry& entry) = 0;
    virtual void doUndeleteFile(const DirEntry& entry) = 0;
    virtual void doRenameFile(const DirEntry& entry, const std::string& atariName) = 0;
    virtual void doMakeDirectory(const std::string& dirPath, const std::string& atariName,
                                 const fileTime& time) = 0;
    virtual void doClearFreeSpace() = 0;
    virtual std::vector<std::string> doRepair();
};

// Base of the engines that only read: every change fails with "<DOS> disks are read-only".
class ReadOnlyFs : public FileSystem {
public:
    using FileSystem::FileSystem;

    bool isReadOnly() const override { return true; }
    std::string volumeName() const override { return ""; }

protected:
    void doWriteFile(const std::string&, const std::string&, const Bytes&,
                     const fileTime&) override {
        refuse();
    }
    void doDeleteFile(const DirEntry&) override { refuse(); }
    void doUndeleteFile(const DirEntry&) override { refuse(); }
    void doRenameFile(const DirEntry&, const std::string&) override { refuse(); }
    void doMakeDirectory(const std::string&, const std::string&, const fileTime&) override {
        refuse();
    }
    void doClearFreeSpace() override { refuse(); }
    std::vector<std::string> doRepair() override { refuse(); }

    [[noreturn]] void refuse() const { throw AtrError(dosName() + " disks are read-only"); }
};

}  // namespace atr
