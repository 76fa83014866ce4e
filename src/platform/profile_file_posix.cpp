#include "platform/profile_file.h"

// Narrow bytes throughout, as the settings are; no wide-character conversion is needed.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION  // the header holds the code too; this is its one user
#include <SimpleIni.h>

#include "platform/file_replacement.h"
#include "platform/host_files.h"

namespace atr::host {

struct ProfileFile::Data {
    CSimpleIniA ini;  // names compared ignoring letter case
    // An existing file that could not be read is never overwritten: its other sections would be
    // lost.
    bool writable = true;
};

ProfileFile::ProfileFile(const std::filesystem::path& path)
    : path_(path), data_(std::make_unique<Data>()) {
    data_->ini.SetUnicode(false);
    data_->ini.SetSpaces(false);
    data_->ini.SetQuotes(true);
    if (!host::exists(path)) return;
    const auto bytes = readWholeFile(path, profileSizeLimit);
    if (!bytes || data_->ini.LoadData(std::string(bytes->begin(), bytes->end())) < 0) {
        data_->ini.Reset();
        data_->writable = false;
    }
}

ProfileFile::~ProfileFile() = default;

unsigned ProfileFile::readInt(const std::string& section, const std::string& key,
                              unsigned fallback) const {
    const char* text = data_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
    return text == nullptr ? fallback : leadingNumber(text);
}

std::string ProfileFile::readString(const std::string& section, const std::string& key,
                                    const std::string& fallback, std::size_t maxChars) const {
    const char* text = data_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
    const std::string value = text == nullptr ? fallback : std::string(text);
    return value.substr(0, maxChars);
}

void ProfileFile::writeString(const std::string& section, const std::string& key,
                              const std::string& value) {
    data_->ini.SetValue(section.c_str(), key.c_str(), value.c_str());
}

bool ProfileFile::save() const {
    if (!data_->writable) return false;
    std::string text;
    if (data_->ini.Save(text) < 0) return false;
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    return replaceFile(path_, std::span<const std::uint8_t>(begin, text.size()));
}

}  // namespace atr::host
