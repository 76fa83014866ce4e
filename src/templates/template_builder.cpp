// createFromTemplate: a template image, emptied down to its keep list and saved as a new image.
#include <chrono>

#include "fs/factory.h"
#include "fs/names.h"
#include "image/disk_image.h"
#include "templates/template_builder.h"
#include "templates/template_images.h"

namespace atr {

namespace {

constexpr const char* noDosMessage =
    "a NoDOS disk is made from one XEX file: use -x in the command line, or pack one XEX file in "
    "the plugin";
// Offset of the SpartaDOS volume random number in sector 1.
constexpr std::size_t spartaRandomOffset = 39;

std::vector<std::string> splitKeepList(const std::string& keepList) {
    std::vector<std::string> items;
    if (keepList.empty()) return items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t separator = keepList.find(';', start);
        items.push_back(keepList.substr(start, separator - start));
        if (separator == std::string::npos) return items;
        start = separator + 1;
    }
}

// Backwards, so that a directory's contents go before the directory itself.
void deleteAllButKept(FileSystem& fs, const std::vector<std::string>& keep) {
    const std::vector<DirEntry> entries = fs.listDirectory(false);
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const std::string path = upperCase(entry->path);
        bool kept = false;
        for (const std::string& item : keep)
            kept = kept || item == path;
        if (!kept) fs.deleteFile(*entry);
    }
}

std::uint32_t millisecondTicks() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Two SpartaDOS disks made from one template must not look like the same volume.
void giveFreshVolumeNumber(DiskImage& image) {
    const std::uint32_t first = millisecondTicks();
    const std::uint32_t second = millisecondTicks();
    image.sector(1)[spartaRandomOffset] = static_cast<std::uint8_t>((second >> 8) ^ first);
}

// The keep-list items the image does not hold: the DOS files, which we do not carry.
std::vector<std::string> missingKeptFiles(const FileSystem& fs,
                                          const std::vector<std::string>& keep) {
    std::vector<std::string> missing;
    const std::vector<DirEntry> entries = fs.listDirectory(false);
    for (const std::string& item : keep) {
        bool found = item.empty();
        for (const DirEntry& entry : entries)
            found = found || upperCase(entry.path) == item;
        if (!found) missing.push_back(item);
    }
    return missing;
}

std::string missingDosFilesWarning(const std::vector<std::string>& files) {
    std::string list;
    for (const std::string& file : files)
        list += (list.empty() ? "" : ", ") + file;
    return "this disk carries no DOS files (" + list +
           "): copy the DOS files onto it with its DOS to make it bootable";
}

}  // namespace

EmptiedTemplate emptyTemplateImage(const Template& row, std::span<const std::uint8_t> resource) {
    EmptiedTemplate result;
    result.image.loadBytes(resource);
    if (row.keepList == "*") return result;
    const std::vector<std::string> keep = splitKeepList(row.keepList);
    const std::unique_ptr<FileSystem> fs = openFileSystem(result.image);
    deleteAllButKept(*fs, keep);
    fs->clearFreeSpace();
    if (fs->dosName().find("Sparta") != std::string::npos) giveFreshVolumeNumber(result.image);
    const std::vector<std::string> missing = missingKeptFiles(*fs, keep);
    if (!missing.empty()) result.warnings.push_back(missingDosFilesWarning(missing));
    return result;
}

std::vector<std::string> createFromTemplate(const std::string& templateName,
                                            const std::filesystem::path& imagePath) {
    const Template* row = findTemplate(templateName);
    if (row == nullptr) throw AtrError("unknown template: " + templateName);
    if (row->resourceId == 0) throw AtrError(noDosMessage);
    const std::optional<Bytes> resource = templateImage(row->resourceId);
    if (!resource) throw AtrError("template resource missing: " + templateName);
    EmptiedTemplate made = emptyTemplateImage(*row, *resource);
    made.image.save(imagePath);
    return made.warnings;
}

}  // namespace atr
