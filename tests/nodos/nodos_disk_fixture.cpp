#include "nodos/nodos_disk_fixture.h"

#include <stdexcept>

#include "fs/atr_error.h"

namespace atr::test {

BuiltDisk buildDisk(const Bytes& xex, const NoDosOptions& options) {
    TempDir dir;
    writeBytes(dir / "game.xex", xex);
    BuiltDisk disk;
    disk.report = buildNoDosDisk({dir / "game.xex"}, {}, dir / "game.atr", options);
    disk.image.loadFile(dir / "game.atr");
    return disk;
}

NoDosOptions packedOptions(bool showLoading) {
    NoDosOptions options;
    options.pack = true;
    options.showLoading = showLoading;
    return options;
}

std::string buildError(const Bytes& xex, const NoDosOptions& options) {
    TempDir dir;
    writeBytes(dir / "game.xex", xex);
    try {
        buildNoDosDisk({dir / "game.xex"}, {}, dir / "game.atr", options);
    } catch (const AtrError& error) {
        if (std::filesystem::exists(dir / "game.atr")) return "image written despite the error";
        return error.what();
    }
    return "";
}

}  // namespace atr::test
