// createFromTemplate: the row's empty disk, a fresh volume number for SpartaDOS, the warning
// that the disk will not boot as created (it names the DOS files it does not carry), and the
// save.
#include <chrono>
#include <optional>

#include "fs/atr_error.h"
#include "fs/names.h"
#include "fs/sparta/sparta_layout.h"
#include "image/disk_image.h"
#include "templates/template_catalogue.h"
#include "templates/template_images.h"

namespace atr {

namespace {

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

std::uint32_t millisecondTicks() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Two SpartaDOS disks made from one template must not look like the same volume.
void giveFreshVolumeNumber(DiskImage& image) {
    const std::uint32_t first = millisecondTicks();
    const std::uint32_t second = millisecondTicks();
    image.sector(1)[sparta::bootVolumeRandom] = static_cast<std::uint8_t>((second >> 8) ^ first);
}

// The keep-list items the disk does not hold: all but the directory a SpartaDOS volume was
// formatted with. An empty item names nothing.
std::vector<std::string> missingKeptFiles(const Template& row) {
    if (row.keepList == "*") return {};
    const auto* volume = std::get_if<SpartaVolume>(&row.fileSystem);
    std::vector<std::string> missing;
    for (const std::string& item : splitKeepList(row.keepList)) {
        const bool held =
            item.empty() || (volume && item == upperCase(std::string(volume->rootDirectory)));
        if (!held) missing.push_back(item);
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

// Every disk but those of our boot DOS boots only to say that it holds no DOS.
std::optional<std::string> notBootableWarning(const Template& row) {
    if (row.boot == BootCode::BootDos) return std::nullopt;
    const std::vector<std::string> missing = missingKeptFiles(row);
    if (!missing.empty()) return missingDosFilesWarning(missing);
    return "this disk carries no DOS: copy a DOS onto it with that DOS to make it bootable";
}

}  // namespace

std::vector<std::string> createFromTemplate(const std::string& templateName,
                                            const std::filesystem::path& imagePath) {
    const Template* row = findTemplate(templateName);
    if (row == nullptr) throw AtrError("unknown template: " + templateName);
    DiskImage image = templateImage(*row);
    if (std::holds_alternative<SpartaVolume>(row->fileSystem)) giveFreshVolumeNumber(image);
    std::vector<std::string> warnings;
    if (auto warning = notBootableWarning(*row)) warnings.push_back(*warning);
    image.save(imagePath);
    return warnings;
}

}  // namespace atr
