/*
 * Turns in-memory XEX files into a NoDOS image the way the program does, through real files in a
 * temporary directory, and offers helpers to examine the result. Both buildDisk and buildError
 * pass their input through writeFiles, which must run before buildNoDosDisk because it fills in
 * the menu path and the picture option. The single-XEX overloads wrap their bytes in a DiskFiles
 * and forward to the general ones. loadedImage replays segments into a blank memory, and
 * segmentsInMemory compares that with the memory a test hands in.
 */
#include "nodos/nodos_disk_fixture.h"

#include <cstdio>

#include "nodos/nodos_stream.h"
#include "support/error_of.h"

namespace atr::test {

namespace {

// Returns the XEX paths in the order of files.xex. menuPath and options.screenFile are outputs,
// left untouched when the text or picture is empty.
std::vector<std::filesystem::path> writeFiles(const TempDir& dir, const DiskFiles& files,
                                              std::filesystem::path& menuPath,
                                              NoDosOptions& options) {
    std::vector<std::filesystem::path> paths;
    for (const auto& [name, bytes] : files.xex) {
        // A name may contain a subdirectory, which has to exist before the file is written.
        std::filesystem::create_directories((dir / name).parent_path());
        writeBytes(dir / name, bytes);
        paths.push_back(dir / name);
    }
    if (!files.menuText.empty()) {
        menuPath = dir / "menu.txt";
        writeBytes(menuPath, Bytes(files.menuText.begin(), files.menuText.end()));
    }
    if (!files.picture.empty()) {
        options.screenFile = dir / "picture.txt";
        writeBytes(options.screenFile, files.picture);
    }
    return paths;
}

}  // namespace

BuiltDisk buildDisk(const Bytes& xex, const NoDosOptions& options) {
    return buildDisk(DiskFiles{{{"game.xex", xex}}, "", {}}, options);
}

Bytes basicOffSegments(const AddressRange& area) {
    Bytes bytes;
    appendBasicOff(bytes, area);
    return bytes;
}

NoDosOptions packedOptions(bool showLoading) {
    NoDosOptions options;
    options.pack = true;
    options.showLoading = showLoading;
    return options;
}

std::string buildError(const Bytes& xex, const NoDosOptions& options) {
    return buildError(DiskFiles{{{"game.xex", xex}}, "", {}}, options);
}

BuiltDisk buildDisk(const DiskFiles& files, const NoDosOptions& options) {
    TempDir dir;
    std::filesystem::path menuPath;
    // A copy, because writeFiles sets screenFile and the caller's options are const.
    NoDosOptions used = options;
    const auto paths = writeFiles(dir, files, menuPath, used);
    BuiltDisk disk;
    disk.report = buildNoDosDisk(paths, menuPath, dir / "games.atr", used);
    // The image is read back while the temporary directory is still in scope.
    disk.image.loadFile(dir / "games.atr");
    return disk;
}

std::string buildError(const DiskFiles& files, const NoDosOptions& options) {
    TempDir dir;
    std::filesystem::path menuPath;
    NoDosOptions used = options;
    const auto paths = writeFiles(dir, files, menuPath, used);
    const std::string error =
        errorOf([&] { buildNoDosDisk(paths, menuPath, dir / "games.atr", used); });
    // Success is sorted out first: then the image is supposed to exist, and the check below would
    // misreport it.
    if (error == "no error") return "";
    // Returned in place of the real message, so a test expecting that message fails and shows why.
    if (std::filesystem::exists(dir / "games.atr")) return "image written despite the error";
    return error;
}

Bytes sectorBytes(const DiskImage& image, std::uint32_t first, std::uint32_t count) {
    Bytes bytes;
    for (std::uint32_t n = first; n < first + count; ++n) {
        const auto sector = image.sector(n);
        bytes.insert(bytes.end(), sector.begin(), sector.end());
    }
    return bytes;
}

// count must not exceed the number of segments, as the index is not checked. Old contents of
// loaded are discarded.
Memory loadedImage(const XexFile& file, std::size_t count, std::vector<bool>* loaded) {
    Memory image{};
    if (loaded != nullptr) loaded->assign(image.size(), false);
    for (std::size_t k = 0; k < count; ++k) {
        const XexSegment& segment = file.segments[k];
        for (std::uint32_t i = 0; i < segment.length(); ++i) {
            image[segment.start + i] = file.bytes[segment.dataOffset + i];
            if (loaded != nullptr) (*loaded)[segment.start + i] = true;
        }
    }
    return image;
}

::testing::AssertionResult segmentsInMemory(const XexFile& file, std::size_t count,
                                            const Memory& memory) {
    std::vector<bool> loaded;
    const Memory image = loadedImage(file, count, &loaded);
    for (std::uint32_t address = 0; address < image.size(); ++address) {
        // Addresses that no segment covers are skipped, since the loader or the system may have
        // put anything there.
        if (!loaded[address] || address == 0x02E2 || address == 0x02E3) continue;  // INITAD
        if (memory[address] != image[address]) {
            // "$FFFF" and its terminator need 6 of the 8 bytes.
            char where[8];
            std::snprintf(where, sizeof where, "$%04X", address);
            return ::testing::AssertionFailure()
                   << "memory differs at " << where << " after " << count << " segments";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace atr::test
