/*
 * Wraps every public change in a checkpoint: the engine's matching do-method runs between the
 * checkpoint's creation and its commit. The consistency check only reads, going through the
 * engine's own listing, and needs no checkpoint.
 */
#include "fs/file_system.h"

#include "image/image_checkpoint.h"

namespace atr {

namespace {

// An exception from change leaves before commit is reached, so the checkpoint is destroyed
// uncommitted; that is what takes back a half-finished write.
template <typename Change>
void changeWithCheckpoint(DiskImage& image, const Change& change) {
    ImageCheckpoint checkpoint(image);
    change();
    checkpoint.commit();
}

}  // namespace

void FileSystem::writeFile(const std::string& dirPath, const std::string& atariName,
                           const Bytes& contents, const fileTime& time) {
    changeWithCheckpoint(*image, [&] { doWriteFile(dirPath, atariName, contents, time); });
}

void FileSystem::deleteFile(const DirEntry& entry) {
    changeWithCheckpoint(*image, [&] { doDeleteFile(entry); });
}

void FileSystem::undeleteFile(const DirEntry& entry) {
    changeWithCheckpoint(*image, [&] { doUndeleteFile(entry); });
}

void FileSystem::renameFile(const DirEntry& entry, const std::string& atariName) {
    changeWithCheckpoint(*image, [&] { doRenameFile(entry, atariName); });
}

void FileSystem::makeDirectory(const std::string& dirPath, const std::string& atariName,
                               const fileTime& time) {
    changeWithCheckpoint(*image, [&] { doMakeDirectory(dirPath, atariName, time); });
}

void FileSystem::clearFreeSpace() {
    changeWithCheckpoint(*image, [&] { doClearFreeSpace(); });
}

// The lambda fills the list by reference, and it is returned only after the commit, so a repair
// that throws reports no texts.
std::vector<std::string> FileSystem::repair() {
    std::vector<std::string> repairs;
    changeWithCheckpoint(*image, [&] { repairs = doRepair(); });
    return repairs;
}

std::vector<Finding> FileSystem::checkConsistency() const {
    std::vector<Finding> findings;
    for (const DirEntry& entry : listDirectory(false)) {
        if (entry.isDamaged)
            findings.push_back({"damaged", entry.path, entry.path + " is damaged"});
    }
    return findings;
}

// An engine that does not override this refuses through the exception, which passes through the
// open checkpoint.
std::vector<std::string> FileSystem::doRepair() {
    throw AtrError(dosName() + " disks cannot be repaired");
}

}  // namespace atr
