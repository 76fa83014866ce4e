#include "fs/factory.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "fs/dos2/dos2_fs.h"
#include "fs/engines.h"
#include "fs/names.h"

namespace atr {

namespace {

// A disk of fewer sectors cannot hold the DOS 2 VTOC (360) and directory (361-368).
constexpr std::uint32_t dos2MinimumSectors = 368;
// The boot area searched for the FreeDOS identity.
constexpr std::uint32_t bootAreaMaxSectors = 24;
constexpr std::size_t bootAreaMaxBytes = 3072;

std::unique_ptr<FileSystem> tryDos2FsWhenLargeEnough(DiskImage& image) {
    return image.sectorCount >= dos2MinimumSectors ? tryDos2Fs(image) : nullptr;
}

using EngineTest = std::unique_ptr<FileSystem> (*)(DiskImage&);

// The engines in the order they are tried: the first that accepts the disk wins.
constexpr EngineTest enginesInOrder[] = {
    trySpartaFs,
    tryDosXeFs,
    tryDos2FsWhenLargeEnough,
    tryDos4Fs,
};

// DOS.SYS names its autorun pattern as "*.AR0" (MyDOS) or "*.WR0" (WolfDOS).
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

void detectAutorunAndFreeDos(FileSystem& engine) {
    const Bytes area = bootArea(*engine.image);
    if (containsText(area, "????????AR0") && containsText(area, "FreeDOS")) {
        engine.autorunExtension = "AR";
        engine.isFreeDos = true;
        engine.isFreeDos2 = containsText(area, "FreeDOS 2");
        return;
    }
    bool hasDosSys = false;
    try {
        for (const DirEntry& entry : engine.listDirectory(false)) {
            if (entry.isDirectory || upperCase(entry.fileName) != "DOS.SYS") continue;
            hasDosSys = true;
            const std::string extension = autorunExtensionInDosSys(engine.readFile(entry));
            if (!extension.empty()) engine.autorunExtension = extension;
            break;
        }
    } catch (const AtrError&) {
        // A damaged DOS.SYS only means no autorun convention is known.
    }
    // A MyDOS volume that carries no DOS yet (a new disk from a template) takes the MyDOS
    // convention, so files can be given autorun names before the DOS files are copied on.
    const auto* dos2 = dynamic_cast<const Dos2Fs*>(&engine);
    if (!hasDosSys && dos2 != nullptr && dos2->variant() == Dos2Variant::MyDos) {
        engine.autorunExtension = "AR";
    }
}

}  // namespace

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
    if (image.sourceKind == ImageKind::Cas || isNoDosDisk(image)) return makeBootFs(image);
    std::unique_ptr<FileSystem> engine;
    for (EngineTest test : enginesInOrder) {
        engine = test(image);
        if (engine) break;
    }
    // A copy of a protected disk may look formatted; with nothing listed, show it raw.
    if (engine && image.recordsProtectedDisk() && engine->listDirectory(false).empty()) {
        engine.reset();
    }
    if (engine) {
        detectAutorunAndFreeDos(*engine);
        return engine;
    }
    if (image.recordsProtectedDisk()) return makeBootFs(image);
    throw AtrError("unknown DOS format");
}

}  // namespace atr
