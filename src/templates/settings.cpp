#include "templates/settings.h"

#include "platform/profile_file.h"
#include "templates/template_catalogue.h"

namespace atr {

namespace {

constexpr const char* section = "VORKA";
constexpr const char* defaultTemplate = "mydos455";
// The plugin reads the template name into a buffer of 64 characters.
constexpr std::size_t templateNameLimit = 63;

struct BoolKey {
    const char* key;
    bool Settings::*field;
    bool fallback;
};

// In the order the keys are read and written; NewTemplate comes between KeepCase and the rest.
constexpr BoolKey leadingKeys[] = {
    {"ShowDeleted", &Settings::showDeleted, false},
    {"KeepCase", &Settings::keepCase, false},
};
constexpr BoolKey noDosKeys[] = {
    {"NoDosLoading", &Settings::noDosLoading, true},
    {"NoDosFlash", &Settings::noDosFlash, true},
    {"NoDosPack", &Settings::noDosPack, false},
    {"NoDosHs", &Settings::noDosHs, false},
};

void readBools(const host::ProfileFile& file, Settings& settings, const auto& keys) {
    for (const BoolKey& key : keys) {
        settings.*key.field = file.readInt(section, key.key, key.fallback ? 1 : 0) != 0;
    }
}

void writeBools(host::ProfileFile& file, const Settings& settings, const auto& keys) {
    for (const BoolKey& key : keys)
        file.writeString(section, key.key, settings.*key.field ? "1" : "0");
}

}  // namespace

void loadSettings(Settings& settings, const std::filesystem::path& iniPath) {
    settings.iniPath = iniPath;
    const host::ProfileFile file(iniPath);
    readBools(file, settings, leadingKeys);
    settings.newTemplate =
        file.readString(section, "NewTemplate", defaultTemplate, templateNameLimit);
    // A name in other letter case is accepted and kept as written.
    if (findTemplate(settings.newTemplate) == nullptr) settings.newTemplate = defaultTemplate;
    readBools(file, settings, noDosKeys);
}

void saveSettings(const Settings& settings) {
    if (settings.iniPath.empty()) return;
    host::ProfileFile file(settings.iniPath);
    writeBools(file, settings, leadingKeys);
    file.writeString(section, "NewTemplate", settings.newTemplate);
    writeBools(file, settings, noDosKeys);
    file.save();
}

}  // namespace atr
