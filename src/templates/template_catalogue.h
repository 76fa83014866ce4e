#pragma once
// The catalogue of templates for new images.
#include <filesystem>
#include <string>
#include <vector>

namespace atr {

struct Template {
    std::string name;
    std::string description;
};

// The rows in catalogue order; built once on first use.
const std::vector<Template>& templateCatalogue();

// Writes a new image made from the named template to imagePath.
void createFromTemplate(const std::string& templateName, const std::filesystem::path& imagePath);

}  // namespace atr
