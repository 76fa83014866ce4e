#include "nodos/nodos_disk_fixture.h"

#include <stdexcept>

#include "support/error_of.h"

namespace atr::test {

BuiltDisk buildDisk(const Bytes& xex, const NoDosOptions& options) {
    TempDir dir;
    writeBytes(dir / "game.xex", xex);
    BuiltDisk disk;
    disk.report = buildNoDosDisk({dir / "game.xex"}, {}, dir / "game.atr", options);
    disk.image.loadFile(dir / "game.atr");
    return disk;
}

std::string buildError(const Bytes& xex, const NoDosOptions& options) {
    TempDir dir;
    writeBytes(dir / "game.xex", xex);
    const std::string error =
        errorOf([&] { buildNoDosDisk({dir / "game.xex"}, {}, dir / "game.atr", options); });
    if (error != "no error" && std::filesystem::exists(dir / "game.atr")) {
        return "image written despite the error";
    }
    return error;
}

}  // namespace atr::test
