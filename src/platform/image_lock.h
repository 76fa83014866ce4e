#pragma once
// An advisory lock on an image file for a whole run that changes it, so that two such runs on one
// image cannot both read it and then each save over the other's change. Runs of this program
// take it; nothing forces other programs to.
#include <filesystem>

#include "platform/native_file.h"

namespace atr::host {

class ImageLock {
public:
    enum class Result {
        Locked,  // this run holds the lock (or the host keeps no locks there, so none is needed)
        Busy,    // another run holds it
        Failed,  // the file cannot be opened; reading it will say why
    };

    ImageLock() = default;
    ~ImageLock();
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;

    // Takes the lock on the file `path` names now, without waiting; a lock already held is given
    // up first. A save replaces the file by a new one, so a lock won on a file that was replaced
    // meanwhile is given up and taken again on the new one.
    Result lock(const std::filesystem::path& path);
    void release();
    // Called before a save replaces the locked file. Windows replaces no file that is open, so
    // there the lock ends here; a run that opens the image from now on keeps it open until its
    // end, which makes the replacement fail rather than lose that run's change. Elsewhere the
    // lock lasts until release.
    void allowReplacement();

private:
    NativeFile handle_ = noNativeFile;
};

}  // namespace atr::host
