#include "templates/settings.h"

namespace atr {

void loadSettings(Settings& settings, const std::filesystem::path& iniPath) {
    settings.iniPath = iniPath;
}

void saveSettings(const Settings&) {}

void runSetupDialog(Settings&) {}

}  // namespace atr
