/*
 * Walks from the base to the target through open descriptors, so each later step names one level
 * relative to a directory already held, not a whole path. writeFileBelow opens the parents, then
 * tries to create the file exclusively. Only when the name is taken does it look at what is there,
 * and it replaces a regular file through a temporary one and a rename. Each level has to be a
 * single name, because O_NOFOLLOW looks at the last component alone.
 */
#include "platform/output_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_io.h"

namespace atr::host {

namespace {

using Kind = TreeOutcome::Kind;

// An open descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int value = -1) : value_(value) {}
    ~Descriptor() { reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return value_; }
    bool valid() const { return value_ >= 0; }
    // Closes the descriptor held so far, then owns the new one. reset(-1) closes early and leaves
    // the destructor nothing to do.
    void reset(int value) {
        if (value_ >= 0) ::close(value_);
        value_ = value;
    }

private:
    int value_;
};

// Looks at the name itself, not at a link's target. A missing name or a failed call answers false.
bool isLinkIn(int directory, const std::string& name) {
    struct stat info;
    return ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(info.st_mode);
}

bool isRegularIn(int directory, const std::string& name) {
    struct stat info;
    return ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode);
}

// Opens the directories levels[0..count-1] below base one by one, making missing ones; each is
// opened without following a link, so a link swapped in between cannot redirect the walk.
TreeOutcome openLevels(const std::filesystem::path& base, const std::vector<Path>& levels,
                       std::size_t count, Descriptor& directory) {
    // An empty base stands for the working directory. O_NOFOLLOW is absent here, unlike at the
    // levels below.
    directory.reset(::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid()) return {Kind::Failed, 0};
    for (std::size_t i = 0; i < count; ++i) {
        const char* name = levels[i].c_str();
        ::mkdirat(directory.get(), name, 0777);  // an existing one is fine
        // mkdirat's result goes unchecked because this open decides: if the directory could not be
        // made, there is nothing to open.
        const int next =
            ::openat(directory.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // A link and a plain file at the name both make the open fail, so a second look tells
            // Link from Failed.
            return {isLinkIn(directory.get(), levels[i].native()) ? Kind::Link : Kind::Failed, i};
        }
        // The parent may close only now, since the next level was opened relative to it. Just the
        // deepest directory stays open.
        directory.reset(next);
    }
    return {Kind::Done, 0};
}

// Writes the bytes and the time into a file just created; false when the bytes do not all go.
bool fillFile(int file, std::span<const std::uint8_t> bytes, const std::optional<fileTime>& time) {
    if (!posix::writeAll(file, bytes)) return false;
    if (time && time->hasDate()) posix::setModificationTime(file, *time);
    return true;
}

enum class NewFile { Written, Exists, Failed };

NewFile writeNew(int directory, const std::string& name, std::span<const std::uint8_t> bytes,
                 const std::optional<fileTime>& time) {
    Descriptor file(posix::createExclusive(directory, name));
    // errno is still the one left by createExclusive, as wrapping the result in a Descriptor makes
    // no system call.
    if (!file.valid()) return errno == EEXIST ? NewFile::Exists : NewFile::Failed;
    const bool written = fillFile(file.get(), bytes, time);
    file.reset(-1);
    if (written) return NewFile::Written;
    // A partial file is not left behind.
    ::unlinkat(directory, name.c_str(), 0);
    return NewFile::Failed;
}

// The new content is complete in a second file before the rename puts it in place, so a failed
// write leaves the old file as it was. Other hard links to the old file keep its old content.
bool replaceRegular(int directory, const std::string& name, std::span<const std::uint8_t> bytes,
                    const std::optional<fileTime>& time) {
    std::string temporary;
    Descriptor file(posix::createUnique(directory, name, temporary));
    if (!file.valid()) return false;
    bool done = fillFile(file.get(), bytes, time);
    file.reset(-1);
    done = done && ::renameat(directory, temporary.c_str(), directory, name.c_str()) == 0;
    // After a successful rename the temporary name is gone, so it is removed only on failure.
    if (!done) ::unlinkat(directory, temporary.c_str(), 0);
    return done;
}

}  // namespace

TreeOutcome createDirectoriesBelow(const std::filesystem::path& base,
                                   const std::vector<Path>& levels) {
    Descriptor directory;
    return openLevels(base, levels, levels.size(), directory);
}

TreeOutcome writeFileBelow(const std::filesystem::path& base, const std::vector<Path>& levels,
                           std::span<const std::uint8_t> bytes,
                           const std::optional<fileTime>& time) {
    if (levels.empty()) return {Kind::Failed, 0};
    Descriptor directory;
    // For levels "a", "b", "f" the count is 2 and directory ends at a/b; for "f" alone it is 0 and
    // directory is the base.
    const TreeOutcome parents = openLevels(base, levels, levels.size() - 1, directory);
    if (parents.kind != Kind::Done) return parents;
    const std::string& name = levels.back().native();
    const std::size_t last = levels.size() - 1;
    const NewFile created = writeNew(directory.get(), name, bytes, time);
    if (created == NewFile::Written) return {Kind::Done, 0};
    if (created == NewFile::Failed) return {Kind::Failed, last};
    // The name exists but may be a link, a directory or a pipe; only a regular file goes on to be
    // replaced.
    if (isLinkIn(directory.get(), name)) return {Kind::Link, last};
    if (!isRegularIn(directory.get(), name)) return {Kind::Failed, last};
    return {replaceRegular(directory.get(), name, bytes, time) ? Kind::Done : Kind::Failed, last};
}

}  // namespace atr::host
