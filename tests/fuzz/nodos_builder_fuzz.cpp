// The NoDOS builder on fuzzed XEX files: the first byte chooses the options, the rest is the
// program (twice for a menu disk). A disk that is built loads and its programs read back.
#include "fs/factory.h"
#include "fuzz_target.h"
#include "image/disk_image.h"
#include "nodos/nodos_builder.h"

namespace {

using namespace atr;

// Packing large programs takes long and finds nothing that small ones do not.
constexpr std::size_t programLimit = 16384;

NoDosOptions optionsFrom(std::uint8_t choice, std::uint8_t page) {
    NoDosOptions options;
    options.pack = (choice & 0x01) != 0;
    options.showLoading = (choice & 0x02) != 0;
    options.flash = (choice & 0x04) != 0;
    options.highSpeed = (choice & 0x08) != 0;
    constexpr int sectorChoices[] = {0, 720, 1040, -1};
    options.sectors = sectorChoices[(choice >> 5) & 0x03];
    options.intro = (choice & 0x80) != 0;
    options.loaderPage = page >= 0x05 && page <= 0xBF ? page : 0;
    return options;
}

void readDiskBack(const std::filesystem::path& imagePath) {
    DiskImage image;
    image.loadFile(imagePath);
    const std::unique_ptr<FileSystem> fs = openFileSystem(image);
    for (const DirEntry& entry : fs->listDirectory(false)) {
        if (!entry.isDirectory) fs->readFile(entry);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size - 2 > programLimit) return 0;
    const NoDosOptions options = optionsFrom(data[0], data[1]);
    const std::filesystem::path& scratch = fuzz::scratchDirectory();
    const std::filesystem::path program = scratch / "game.xex";
    const std::filesystem::path imagePath = scratch / "disk.atr";
    fuzz::writeScratchFile(program, {data + 2, size - 2});
    std::filesystem::remove(imagePath);
    std::vector<std::filesystem::path> programs{program};
    if (data[0] & 0x10) programs.push_back(program);
    if (!fuzz::runStep("build", [&] { buildNoDosDisk(programs, "", imagePath, options); })) {
        if (std::filesystem::exists(imagePath)) fuzz::fuzzFailure("a failed build left a disk");
        return 0;
    }
    if (!fuzz::runStep("read back", [&] { readDiskBack(imagePath); })) {
        fuzz::fuzzFailure("a built disk does not read back");
    }
    return 0;
}
