/*
 * Host file steps for the commands: creating an output directory with its parents, and reading a
 * file with its date.
 */
#include "app/host_steps.h"

#include <string>

#include "platform/host_files.h"
#include "platform/host_path.h"

namespace atr {

void createHostDirectories(const host::Path& path) {
    if (path.empty() || host::isDirectory(path)) return;
    const host::PathSplit split = host::splitPath(path);
    // A drive root ("C:") and a leading root separator are never created.
    if (split.separator != std::string::npos && split.separator > 0 &&
        split.parent.native().back() != host::Path::value_type(':')) {
        createHostDirectories(split.parent);
    }
    // The recursion has already tried the parents; a failure is not reported here.
    host::createDirectory(path);
}

bool readHostFile(const host::Path& hostPath, Bytes& bytes, fileTime& time) {
    auto contents = host::readWholeFile(hostPath, hostFileLimit);
    // On failure both output arguments keep their old values. A missing write time is no failure
    // and gives a default fileTime.
    if (!contents) return false;
    bytes = std::move(*contents);
    time = host::lastWriteTime(hostPath).value_or(fileTime{});
    return true;
}

}  // namespace atr
