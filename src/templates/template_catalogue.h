#pragma once
// The catalogue of templates for new images: 68 formatted disks made by our own formatter and the
// NoDOS entry, in the order of the listing and of the setup dialog.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace atr {

struct Template {
    std::string name;          // typed after -c= and stored in the settings file
    std::string description;   // one line of the listing and the dialog
    std::uint16_t resourceId;  // the image (template_images.h); 0: the row has no image
    // In-image paths of the files to keep, separated by ";"; "*" keeps the image as stored.
    std::string keepList;
};

// The rows in catalogue order; built once on first use.
const std::vector<Template>& templateCatalogue();

// The first row whose name equals `name` ignoring letter case; nullptr when none does.
const Template* findTemplate(const std::string& name);

// Writes a new image made from the named template to imagePath; nothing is written when a step
// fails. Returns the warnings for the user (printed by the caller after its success line).
std::vector<std::string> createFromTemplate(const std::string& templateName,
                                            const std::filesystem::path& imagePath);

}  // namespace atr
