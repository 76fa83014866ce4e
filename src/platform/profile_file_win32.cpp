// The settings file through the system's private-profile functions, which keep other sections,
// keys and comments and ignore letter case in names. Writes wait for save(), so that nothing is
// written unless the caller decides so.
#include <windows.h>

#include <optional>
#include <tuple>
#include <vector>

#include "platform/host_files.h"
#include "platform/profile_file.h"

namespace atr::host {

namespace {

// Settings values are short; the buffer only has to hold the longest one asked for.
constexpr DWORD valueBufferLength = 1024;

std::wstring wide(const std::string& text) {
    return pathFromText(text).native();
}

// A file name without a directory would be looked for in the Windows directory.
std::wstring profilePath(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path.native() : absolute.native();
}

}  // namespace

struct ProfileFile::Data {
    std::wstring file;
    std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> writes;
    // An existing file that could not be read is never overwritten.
    bool writable = true;

    // The key's text, or nothing when the key is missing.
    std::optional<std::string> read(const std::string& section, const std::string& key) const {
        // A default no key holds tells a missing key from an empty one.
        const wchar_t* missing = L"\x01";
        std::wstring buffer(valueBufferLength, L'\0');
        const DWORD length =
            ::GetPrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), missing,
                                       buffer.data(), valueBufferLength, file.c_str());
        buffer.resize(length);
        if (buffer == missing) return std::nullopt;
        return displayText(Path(buffer));
    }
};

ProfileFile::ProfileFile(const std::filesystem::path& path)
    : path_(path), data_(std::make_unique<Data>()) {
    data_->file = profilePath(path);
    if (host::exists(path) && !readWholeFile(path, profileSizeLimit)) data_->writable = false;
}

ProfileFile::~ProfileFile() = default;

unsigned ProfileFile::readInt(const std::string& section, const std::string& key,
                              unsigned fallback) const {
    const auto text = data_->read(section, key);
    return text ? leadingNumber(*text) : fallback;
}

std::string ProfileFile::readString(const std::string& section, const std::string& key,
                                    const std::string& fallback, std::size_t maxChars) const {
    return data_->read(section, key).value_or(fallback).substr(0, maxChars);
}

void ProfileFile::writeString(const std::string& section, const std::string& key,
                              const std::string& value) {
    data_->writes.emplace_back(wide(section), wide(key), wide(value));
}

bool ProfileFile::save() const {
    if (!data_->writable) return false;
    for (const auto& [section, key, value] : data_->writes) {
        if (!::WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(),
                                          data_->file.c_str())) {
            return false;
        }
    }
    // Flushes the system's cached copy of the file.
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, data_->file.c_str());
    return true;
}

}  // namespace atr::host
