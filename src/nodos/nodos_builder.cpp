#include "nodos/nodos_builder.h"

#include <algorithm>
#include <optional>

#include "fs/atr_error.h"
#include "image/disk_image.h"
#include "nodos/boot_sectors.h"
#include "nodos/disk_size.h"
#include "nodos/loader_page.h"
#include "nodos/loader_resource.h"
#include "nodos/nodos_stream.h"
#include "nodos/program_names.h"
#include "nodos/trace.h"
#include "nodos/zx02_pack.h"
#include "platform/console.h"
#include "platform/host_files.h"

namespace atr {

namespace {

constexpr std::size_t maxMenuPrograms = 10;
// Larger files cannot fit on any disk; the limit only keeps the read bounded.
constexpr std::uint64_t maxXexFileBytes = 64u << 20;
constexpr std::uint32_t sectorBytes = 128;
const AddressRange builderPage = {0x0600, 0x06FF};

struct SourceProgram {
    XexFile file;
    NoDosProgram record;
};

void checkArguments(const std::vector<std::filesystem::path>& xexPaths, bool menuDisk,
                    const NoDosOptions& options) {
    if (xexPaths.empty()) throw AtrError("no XEX file");
    if (options.intro && xexPaths.size() < 2) {
        throw AtrError("-x=intro: the intro and at least one program for the menu");
    }
    const std::size_t programs = xexPaths.size() - (options.intro ? 1 : 0);
    if (menuDisk && programs > maxMenuPrograms) {
        throw AtrError("a NoDOS menu has up to 10 programs (keys 1-9 and 0), not " +
                       std::to_string(programs));
    }
    if (!isValidSectorsOption(options.sectors)) {
        throw AtrError("a NoDOS disk has 3-65535 sectors (720 SD, 1040 ED)");
    }
}

SourceProgram readProgram(const std::filesystem::path& path, bool severalFiles) {
    const auto bytes = host::readWholeFile(path, maxXexFileBytes);
    if (!bytes) throw AtrError("cannot open " + path.string());
    SourceProgram program;
    program.file = parseXex(*bytes, path.string());
    const std::string fileName = path.filename().string();
    checkStackPage(program.file, severalFiles ? fileName : "");
    NoDosProgram& record = program.record;
    record.name = programAtariName(fileName, {});
    record.xexBytes = program.file.bytes.size();
    record.segmentCount = static_cast<int>(program.file.segments.size());
    record.runAddress = program.file.runAddress;
    record.hasRun = program.file.hasRun;
    return program;
}

std::uint32_t chooseProgramPage(const XexFile& file, const LoaderInfo& loader,
                                const NoDosOptions& options, std::vector<std::string>& warnings) {
    std::vector<AddressRange> occupied = {builderPage};
    for (const XexSegment& segment : file.segments)
        occupied.push_back({segment.start, segment.end});
    const std::vector<MemoryAccess> accesses = analyseXex(file, false);
    return chooseLoaderPage(loader.workingBytes(), options.loaderPage, occupied, accesses, false,
                            warnings);
}

// The loader draws the spinner and the dots into screen memory while the program loads; where the
// program itself loads data into those cells they would overwrite it, so they are left out.
bool spinnerAndBarWouldOverwrite(const XexFile& file, std::vector<std::string>& warnings) {
    const XexSegment* segment = segmentUnderTextSpinnerOrBar(file);
    if (segment == nullptr) return false;
    warnings.push_back(formatText(
        "the program loads data to $%04X-$%04X, where the spinner and the progress bar would be "
        "drawn ($BC40-$BFFF or $9C40-$9FFF): the disk shows only the Loading text",
        segment->start, segment->end));
    return true;
}

std::uint32_t sectorsFor(std::size_t bytes) {
    return static_cast<std::uint32_t>((bytes + sectorBytes - 1) / sectorBytes);
}

void writeImage(const std::filesystem::path& imagePath, std::uint32_t totalSectors,
                const Bytes& boot, const Bytes& stream, std::uint32_t streamFirstSector) {
    DiskImage image = makeBlankImage(sectorBytes, totalSectors);
    auto put = [&image](const Bytes& bytes, std::uint32_t firstSector) {
        for (std::size_t offset = 0; offset < bytes.size(); offset += sectorBytes) {
            const auto sector = image.sector(firstSector + offset / sectorBytes);
            const std::size_t count = std::min<std::size_t>(sectorBytes, bytes.size() - offset);
            std::copy_n(bytes.begin() + offset, count, sector.begin());
        }
    };
    put(boot, 1);
    put(stream, streamFirstSector);
    image.save(imagePath);
}

struct LoadingChoice {
    std::optional<LoadingDisplay> display;
    bool spinnerAndBar = false;
};

LoadingChoice chooseLoading(const XexFile& file, const LoaderInfo& loader,
                            const NoDosOptions& options, std::vector<std::string>& warnings) {
    LoadingChoice choice;
    if (!options.showLoading) return choice;
    choice.spinnerAndBar = !spinnerAndBarWouldOverwrite(file, warnings);
    choice.display = LoadingDisplay{};
    choice.display->textProgressBar = choice.spinnerAndBar && loader.progressRoutine != 0;
    return choice;
}

ProgramStream buildStream(const SourceProgram& program, const LoaderInfo& loader,
                          const LoadingChoice& loading, bool pack, NoDosProgram& record) {
    StreamContents contents;
    contents.basicOff = true;
    contents.loading = loading.display;
    std::vector<std::vector<Bytes>> packed;
    if (pack) {
        const XexFile* const files[] = {&program.file};
        packed = packSegments(files);
        contents.packedSegments = &packed.front();
    }
    ProgramStream stream = buildProgramStream(program.file, loader, contents);
    record.packedCount = stream.packedCount;
    record.bytesOnDisk = stream.bytes.size();
    record.firstSector = loader.bootSectors + 1;
    record.lastSector = loader.bootSectors + sectorsFor(stream.bytes.size());
    fillProgressNumbers(stream.bytes, stream.progress, record.firstSector, record.lastSector,
                        nullptr);
    return stream;
}

void describeProgram(NoDosReport& report, const NoDosProgram& record) {
    report.xexBytes = record.xexBytes;
    report.segmentCount = record.segmentCount;
    report.runAddress = record.runAddress;
    report.hasRun = record.hasRun;
    report.lastUsedSector = record.lastSector;
    report.programs.push_back(record);
}

void describeLoader(NoDosReport& report, const LoaderInfo& loader, std::uint32_t page,
                    const NoDosOptions& options, const LoadingChoice& loading) {
    report.loaderPage = page;
    report.loaderEnd = page * 256 + loader.workingBytes() - 1;
    report.bootSectors = loader.bootSectors;
    report.sectorsAfterBoot = report.lastUsedSector - loader.bootSectors;
    report.packed = options.pack;
    report.highSpeed = options.highSpeed;
    report.spinnerShown = loader.spinnerOperand != 0 && loading.spinnerAndBar;
    report.progressShown = loader.progressRoutine != 0 && loading.spinnerAndBar;
}

NoDosReport buildSingleProgramDisk(const std::filesystem::path& xexPath,
                                   const std::filesystem::path& imagePath, const LoaderInfo& loader,
                                   const NoDosOptions& options) {
    NoDosReport report;
    SourceProgram program = readProgram(xexPath, false);
    const std::uint32_t page = chooseProgramPage(program.file, loader, options, report.warnings);
    const LoadingChoice loading = chooseLoading(program.file, loader, options, report.warnings);
    const ProgramStream stream =
        buildStream(program, loader, loading, options.pack, program.record);
    describeProgram(report, program.record);
    describeLoader(report, loader, page, options, loading);
    report.totalSectors =
        diskSectors(options.sectors, report.lastUsedSector,
                    DiskSizeMessage{false, program.record.xexBytes}, report.warnings);

    BootPatches patches;
    patches.page = page;
    patches.flash = options.flash;
    patches.spinner = report.spinnerShown;
    writeImage(imagePath, report.totalSectors, makeBootSectors(loader, patches), stream.bytes,
               program.record.firstSector);
    return report;
}

}  // namespace

NoDosReport buildNoDosDisk(const std::vector<std::filesystem::path>& xexPaths,
                           const std::filesystem::path& menuPath,
                           const std::filesystem::path& imagePath, const NoDosOptions& options) {
    const bool menuDisk = xexPaths.size() >= 2 || !menuPath.empty();
    checkArguments(xexPaths, menuDisk, options);
    if (menuDisk) throw AtrError("NoDOS menu disks are not supported by this version");
    const LoaderInfo loader = readLoaderInfo(loaderResource(loaderResourceNumber(options)));
    if (!options.screenFile.empty()) {
        throw AtrError("NoDOS loading pictures are not supported by this version");
    }
    return buildSingleProgramDisk(xexPaths.front(), imagePath, loader, options);
}

}  // namespace atr
