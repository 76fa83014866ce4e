#pragma once
// A Windows-style initialisation file ("[Section]" and "Key=Value" lines), read and written with
// the semantics of the Windows private-profile functions: section and key names ignore letter
// case, every other section, key and comment is kept when the file is written, and the file and
// section are created when missing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace atr::host {

// Settings files are a few hundred bytes; anything this large is not one.
constexpr std::uint64_t profileSizeLimit = 1 << 20;

// A value's leading decimal digits as a number, as the Windows call reads an integer key: 0 for
// text that is no number and for a negative number; the digits stop before an overflow.
unsigned leadingNumber(const std::string& text);

class ProfileFile {
public:
    // Reads the file; a missing or unreadable file reads as empty.
    explicit ProfileFile(const std::filesystem::path& path);
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    // The key's text as a decimal integer: `fallback` when the key is missing, 0 for text that
    // is no number and for a negative number (leading digits count, as the Windows call reads
    // them).
    unsigned readInt(const std::string& section, const std::string& key, unsigned fallback) const;
    // The key's text, at most maxChars characters, or `fallback` when the key is missing.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& fallback, std::size_t maxChars) const;

    void writeString(const std::string& section, const std::string& key, const std::string& value);
    // Writes the file through a temporary file that replaces it; false when that fails.
    bool save() const;

private:
    struct Data;
    std::filesystem::path path_;
    std::unique_ptr<Data> data_;
};

}  // namespace atr::host
