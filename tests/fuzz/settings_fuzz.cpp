// The settings file "vorka.ini": any file reads without failing, and the settings written back
// read as the same settings.
#include "fuzz_target.h"
#include "templates/settings.h"

namespace {

bool sameSettings(const atr::Settings& a, const atr::Settings& b) {
    return a.showDeleted == b.showDeleted && a.keepCase == b.keepCase &&
           a.newTemplate == b.newTemplate && a.noDosLoading == b.noDosLoading &&
           a.noDosFlash == b.noDosFlash && a.noDosPack == b.noDosPack && a.noDosHs == b.noDosHs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace atr;
    const std::filesystem::path path = fuzz::scratchDirectory() / "vorka.ini";
    fuzz::writeScratchFile(path, {data, size});
    Settings settings;
    loadSettings(settings, path);
    // Something to write: the switches turned over.
    settings.showDeleted = !settings.showDeleted;
    settings.noDosPack = !settings.noDosPack;
    saveSettings(settings);
    Settings again;
    loadSettings(again, path);
    // A file that could not be read is never written, so the defaults come back.
    if (!sameSettings(settings, again) && !sameSettings(Settings{}, again)) {
        fuzz::fuzzFailure("the written settings read back differently");
    }
    return 0;
}
