/*
 * Reads back images from the test's directory: each helper loads the file afresh, opens an engine
 * on it and asks for paths, contents or consistency problems. Nothing is kept between calls, so a
 * call after another run sees what that run wrote.
 */
#include "support/image_run.h"

#include "fs/factory.h"
#include "support/dos2_check.h"

namespace atr::test {

namespace {

// Keeps the image and the engine opened on it together. Members are destroyed in reverse order, so
// fs goes before the image.
struct SavedImage {
    explicit SavedImage(const std::filesystem::path& path) {
        image.loadFile(path);
        fs = openFileSystem(image);
    }
    DiskImage image;
    std::unique_ptr<FileSystem> fs;
};

}  // namespace

std::vector<std::string> ImageRunTest::livePaths(const std::string& name) const {
    SavedImage saved(dir / name);
    std::vector<std::string> paths;
    for (const DirEntry& entry : saved.fs->listDirectory(false)) {
        paths.push_back(entry.path + (entry.isDirectory ? "\\" : ""));
    }
    return paths;
}

Bytes ImageRunTest::fileBytes(const std::string& entryPath, const std::string& name) const {
    SavedImage saved(dir / name);
    for (const DirEntry& entry : saved.fs->listDirectory(false)) {
        if (entry.path == entryPath) return saved.fs->readFile(entry);
    }
    // Marks the test as failed but lets it go on, with empty contents as the result.
    ADD_FAILURE() << "no entry " << entryPath;
    return {};
}

std::vector<std::string> ImageRunTest::problems(const std::string& name) const {
    SavedImage saved(dir / name);
    // The cast gives null for any other engine; that becomes a problem text, so a test expecting
    // none fails.
    const auto* dos2 = dynamic_cast<const Dos2Fs*>(saved.fs.get());
    if (dos2 == nullptr) return {"not a DOS 2 family image"};
    return checkDos2(*dos2);
}

}  // namespace atr::test
