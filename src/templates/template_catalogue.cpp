#include "templates/template_catalogue.h"

#include "fs/atr_error.h"

namespace atr {

const std::vector<Template>& templateCatalogue() {
    static const std::vector<Template> rows;
    return rows;
}

void createFromTemplate(const std::string& templateName, const std::filesystem::path&) {
    throw AtrError("unknown template: " + templateName);
}

}  // namespace atr
