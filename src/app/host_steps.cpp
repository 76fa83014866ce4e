#include "app/host_steps.h"

#include <string>

#include "platform/host_files.h"

namespace atr {

void createHostDirectories(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.empty() || host::isDirectory(path)) return;
    const std::size_t separator = text.find_last_of("\\/");
    // A drive root ("C:") and a leading root separator are never created.
    if (separator != std::string::npos && separator > 0 && text[separator - 1] != ':') {
        createHostDirectories(text.substr(0, separator));
    }
    host::createDirectory(path);
}

bool writeHostFile(const std::filesystem::path& hostPath, const Bytes& bytes,
                   const std::optional<fileTime>& date) {
    if (!host::writeWholeFile(hostPath, bytes)) return false;
    if (date && date->hasDate()) host::setLastWriteTime(hostPath, *date);
    return true;
}

bool readHostFile(const std::filesystem::path& hostPath, Bytes& bytes, fileTime& time) {
    auto contents = host::readWholeFile(hostPath, hostFileLimit);
    if (!contents) return false;
    bytes = std::move(*contents);
    time = host::lastWriteTime(hostPath).value_or(fileTime{});
    return true;
}

}  // namespace atr
