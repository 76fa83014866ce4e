#include "fs/factory.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "fs/engines.h"
#include "fs/names.h"

namespace atr {

namespace {

// The boot area searched for a DOS's own name.
constexpr std::uint32_t bootAreaMaxSectors = 24;
constexpr std::size_t bootAreaMaxBytes = 3072;

using EngineTest = std::unique_ptr<FileSystem> (*)(DiskImage&);

// A DOS that accepts an ATX or PRO copy of a protected disk may only be fooled by its look: with
// nothing listed, the disk is shown raw, and no later DOS is asked.
template <EngineTest test>
std::unique_ptr<FileSystem> tryDos(DiskImage& image) {
    std::unique_ptr<FileSystem> engine = test(image);
    if (engine && image.recordsProtectedDisk() && engine->listDirectory(false).empty()) {
        return tryRawProtectedFs(image);
    }
    return engine;
}

// The engines in the order they are tried: the first that accepts the disk wins.
constexpr EngineTest enginesInOrder[] = {
    tryTapeOrNoDosFs,     // what a tape or our NoDOS disk boots, whatever else it looks like
    tryDos<trySpartaFs>,  // boot sector signature and version
    tryDos<tryDosXeFs>,   // boot record "X" and the allocation cluster it names
    tryDos<tryDos2Fs>,    // VTOC and root directory
    tryDos<tryDos4Fs>,    // a FAT of one of the known geometries
    tryRawProtectedFs,    // an ATX or PRO image that no DOS reads
};

// DOS.SYS names its autorun pattern as "*.AR0" (MyDOS) or "*.WR0" (WolfDOS); "WR" wins.
std::string autorunExtensionInDosSys(const Bytes& dosSys) {
    std::string extension;
    for (std::size_t p = 0; p + 4 < dosSys.size(); ++p) {
        if (dosSys[p] != '*') continue;
        std::size_t q = p + 1;
        if (dosSys[q] == '.') ++q;
        if (q + 2 >= dosSys.size() || dosSys[q + 1] != 'R' || dosSys[q + 2] != '0') continue;
        if (dosSys[q] == 'W') extension = "WR";
        if (dosSys[q] == 'A' && extension.empty()) extension = "AR";
    }
    return extension;
}

}  // namespace

bool learnDosIdentity(FileSystem& fs) {
    const Bytes area = bootArea(*fs.image);
    if (containsText(area, "????????AR0") && containsText(area, "FreeDOS")) {
        fs.autorunExtension = "AR";
        fs.isFreeDos = true;
        fs.isFreeDos2 = containsText(area, "FreeDOS 2");
        return false;
    }
    bool hasDosSys = false;
    try {
        for (const DirEntry& entry : fs.listDirectory(false)) {
            if (entry.isDirectory || upperCase(entry.fileName) != "DOS.SYS") continue;
            hasDosSys = true;
            const std::string extension = autorunExtensionInDosSys(fs.readFile(entry));
            if (!extension.empty()) fs.autorunExtension = extension;
            break;
        }
    } catch (const AtrError&) {
        // A damaged DOS.SYS only means no autorun convention is known.
    }
    return hasDosSys;
}

Bytes bootArea(const DiskImage& image) {
    Bytes area;
    const std::uint32_t last = std::min(image.sectorCount, bootAreaMaxSectors);
    for (std::uint32_t n = 1; n <= last && area.size() < bootAreaMaxBytes; ++n) {
        const auto bytes = image.sector(n);
        area.insert(area.end(), bytes.begin(), bytes.end());
    }
    return area;
}

bool containsText(const Bytes& bytes, std::string_view text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

bool isNoDosDisk(const DiskImage& image) {
    if (!image.holdsPlainSectors() || image.sectorCount < 9) return false;
    const auto boot = image.sector(1);
    const std::uint32_t bootSectors = boot[1];
    if (boot[0] != 0 || bootSectors < 2 || bootSectors > 7) return false;
    const auto last = image.sector(bootSectors);
    return std::memcmp(last.data() + 123, "NoDOS", 5) == 0;
}

std::unique_ptr<FileSystem> openFileSystem(DiskImage& image) {
    for (EngineTest test : enginesInOrder) {
        if (std::unique_ptr<FileSystem> engine = test(image)) return engine;
    }
    throw AtrError("unknown DOS format");
}

}  // namespace atr
