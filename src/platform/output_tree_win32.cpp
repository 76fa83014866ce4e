/*
 * Builds the tree by full paths and keeps each level below the base open during the call, so that
 * those paths go on meaning the same places. writeFileBelow opens the parents, tries an exclusive
 * creation and, when the name is taken by a regular file, moves a finished temporary file over it.
 * Reparse points of every kind count as links, junctions included.
 */
#include <vector>

#include "platform/output_tree.h"
#include "platform/win32_io.h"

namespace atr::host {

namespace {

using Kind = TreeOutcome::Kind;
using win32::Handle;

// The directories on the way, each held open without FILE_SHARE_DELETE, so that nobody can
// rename one away and put a link in its place while files are written below it.
struct OpenLevels {
    // One handle per level passed, kept for as long as the caller's OpenLevels lives.
    std::vector<Handle> held;
    // The deepest level reached so far, to which the next name is joined.
    Path directory;
};

// Attributes that cannot be read, as for a missing item, answer false.
bool isLink(const Path& path) {
    const auto attributes = win32::attributesOf(path);
    return attributes && win32::isReparsePoint(*attributes);
}

// Opens the directory itself, a link not followed.
Handle holdDirectory(const Path& path) {
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. Attribute access is
    // enough for the checks made on the handle.
    return Handle(::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

TreeOutcome openLevels(const Path& base, const std::vector<Path>& levels, std::size_t count,
                       OpenLevels& open) {
    // An empty base stands for the current directory. The base gets no link check; that starts
    // with the levels below it.
    open.directory = base.empty() ? Path(L".") : base;
    for (std::size_t i = 0; i < count; ++i) {
        const Path next = joinHostPath(open.directory, levels[i]);
        ::CreateDirectoryW(next.c_str(), nullptr);  // an existing one is fine
        Handle directory = holdDirectory(next);
        BY_HANDLE_FILE_INFORMATION info;
        // The attributes come from the handle, not the path, so they describe the very item being
        // held.
        if (!directory.valid() || !::GetFileInformationByHandle(directory.get(), &info)) {
            // A failed open leaves no handle to ask, so the path is looked at to tell Link from
            // Failed.
            return {isLink(next) ? Kind::Link : Kind::Failed, i};
        }
        // The link test comes first because a junction carries the directory attribute too and
        // would pass the next test.
        if (win32::isReparsePoint(info.dwFileAttributes)) return {Kind::Link, i};
        if (!win32::isDirectoryItem(info.dwFileAttributes)) return {Kind::Failed, i};
        // Moving the handle out keeps the directory open beyond this turn of the loop, while
        // deeper levels are made.
        open.held.push_back(std::move(directory));
        open.directory = next;
    }
    return {Kind::Done, 0};
}

// Writes the bytes and the time into a file just created; false when the bytes do not all go or
// the name turned out to be a device ("NUL", "CON", "COM1" are one in every directory).
bool fillFile(HANDLE file, std::span<const std::uint8_t> bytes,
              const std::optional<fileTime>& time) {
    if (::GetFileType(file) != FILE_TYPE_DISK || !win32::writeAll(file, bytes)) return false;
    if (time && time->hasDate()) win32::setModificationTime(file, *time);
    return true;
}

enum class NewFile { Written, Exists, Failed };

NewFile writeNew(const Path& path, std::span<const std::uint8_t> bytes,
                 const std::optional<fileTime>& time) {
    Handle file(win32::createExclusive(path));
    if (!file.valid()) {
        // Read at once, before another API call can replace the error code.
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewFile::Exists
                                                                           : NewFile::Failed;
    }
    // Asked while the handle is open, because the deletion below comes after the close. A device
    // has no partial file to delete.
    const bool device = ::GetFileType(file.get()) != FILE_TYPE_DISK;
    const bool written = fillFile(file.get(), bytes, time);
    // Closed before the deletion by name, which an open handle can block.
    file.reset();
    if (written) return NewFile::Written;
    // A partial file is not left behind.
    if (!device) ::DeleteFileW(path.c_str());
    return NewFile::Failed;
}

bool isRegularFileItem(const Path& path) {
    const auto attributes = win32::attributesOf(path);
    return attributes && !win32::isDirectoryItem(*attributes) &&
           !win32::isReparsePoint(*attributes);
}

// The new content is written in full to a second file in the same directory and then moved over
// the old one, so a failed write leaves the old file untouched.
bool replaceRegular(const Path& directory, const Path& path, std::span<const std::uint8_t> bytes,
                    const std::optional<fileTime>& time) {
    Path temporaryName;
    Handle file(
        win32::createUnique(directory, path.filename(), FILE_ATTRIBUTE_NORMAL, temporaryName));
    if (!file.valid()) return false;
    // The name handed back is relative to the directory, so it is joined before the move and the
    // deletion use it.
    const Path temporary = joinHostPath(directory, temporaryName);
    bool done = fillFile(file.get(), bytes, time);
    file.reset();
    // The file at path exists, so the move would fail without MOVEFILE_REPLACE_EXISTING. A failed
    // fill skips the move and falls through to the deletion.
    done = done && ::MoveFileExW(temporary.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!done) ::DeleteFileW(temporary.c_str());
    return done;
}

}  // namespace

TreeOutcome createDirectoriesBelow(const std::filesystem::path& base,
                                   const std::vector<Path>& levels) {
    OpenLevels open;
    return openLevels(base, levels, levels.size(), open);
}

TreeOutcome writeFileBelow(const std::filesystem::path& base, const std::vector<Path>& levels,
                           std::span<const std::uint8_t> bytes,
                           const std::optional<fileTime>& time) {
    if (levels.empty()) return {Kind::Failed, 0};
    // Has to live until the file is in place: its handles keep the parents from being swapped
    // while path is used.
    OpenLevels open;
    const TreeOutcome parents = openLevels(base, levels, levels.size() - 1, open);
    if (parents.kind != Kind::Done) return parents;
    const Path path = joinHostPath(open.directory, levels.back());
    const std::size_t last = levels.size() - 1;
    const NewFile created = writeNew(path, bytes, time);
    if (created == NewFile::Written) return {Kind::Done, 0};
    if (created == NewFile::Failed) return {Kind::Failed, last};
    // Tested before the regular file check, which would report a link as a plain failure.
    if (isLink(path)) return {Kind::Link, last};
    if (!isRegularFileItem(path)) return {Kind::Failed, last};
    return {replaceRegular(open.directory, path, bytes, time) ? Kind::Done : Kind::Failed, last};
}

}  // namespace atr::host
