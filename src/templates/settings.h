#pragma once
// Options shared with the companion plugin through "vorka.ini", section "VORKA".
#include <filesystem>
#include <string>

namespace atr {

struct Settings {
    bool showDeleted = false;
    bool keepCase = false;
    std::string newTemplate = "mydos455";
    bool noDosLoading = true;
    bool noDosFlash = true;
    bool noDosPack = false;
    bool noDosHs = false;
    std::filesystem::path iniPath;  // empty: never written
};

// Remembers iniPath and reads every key; a missing file or key keeps the default, a template
// name the catalogue does not know gives "mydos455". Never fails.
void loadSettings(Settings& settings, const std::filesystem::path& iniPath);
// Writes every key when iniPath is set; write errors are ignored.
void saveSettings(const Settings& settings);
// The setup dialog; true when it was closed with OK (the settings were then saved), false when
// it was cancelled or could not be shown.
bool runSetupDialog(Settings& settings);

}  // namespace atr
