/*
 * Turns a directory tree into a map from relative path to a text of what stands there, so that
 * comparing two maps shows an added, lost or altered item.
 */
#include "support/host_fixtures.h"

#include "support/temp_dir.h"

namespace atr::test {

namespace {

std::string describe(const std::filesystem::directory_entry& item) {
    // Looks at the link itself; status() would follow it and report the target's type instead.
    const std::filesystem::file_status status = item.symlink_status();
    // Printed in decimal: permissions 0644 become "mode 420".
    const auto permissions = static_cast<unsigned>(status.permissions());
    const std::string mode = " mode " + std::to_string(permissions) + " ";
    switch (status.type()) {
        case std::filesystem::file_type::regular:
            return "file" + mode + readText(item.path());
        case std::filesystem::file_type::symlink:
            return "link -> " + std::filesystem::read_symlink(item.path()).string();
        case std::filesystem::file_type::directory:
            return "<dir>" + mode;
        case std::filesystem::file_type::fifo:
            return "<fifo>" + mode;
        default:
            return "<other>" + mode;
    }
}

}  // namespace

DirectorySnapshot snapshotOf(const std::filesystem::path& directory) {
    DirectorySnapshot snapshot;
    for (const auto& item : std::filesystem::recursive_directory_iterator(directory)) {
        // Keys are relative, so snapshots of two different directories can be compared too.
        snapshot[std::filesystem::relative(item.path(), directory).string()] = describe(item);
    }
    return snapshot;
}

}  // namespace atr::test
