/*
 * Checks the request, reads the loader, picture and programs, and then builds either a menu disk,
 * through buildMenuDisk, or a disk with one program. For one program the order is fixed by what
 * each step needs: the loader page and display shape the stream, the stream's size gives the
 * sectors, and these give the progress numbers and disk size. The report travels through all steps
 * and collects warnings on the way; the image is written last.
 */
#include "nodos/nodos_builder.h"

#include <optional>

#include "fs/atr_error.h"
#include "nodos/boot_sectors.h"
#include "nodos/disk_size.h"
#include "nodos/loading_picture.h"
#include "nodos/menu_disk.h"
#include "nodos/nodos_disk.h"
#include "nodos/nodos_stream.h"
#include "nodos/stream_display.h"
#include "platform/console.h"

namespace atr {

namespace {

// One program for each digit key; the intro has no key and is not counted.
constexpr std::size_t maxMenuPrograms = 10;
// Screen memory of a machine with 48 KB or more, where the picture is shown.
constexpr AddressRange pictureScreen = {0xBC40, 0xBFFF};

void checkArguments(const std::vector<std::filesystem::path>& xexPaths, bool menuDisk,
                    const NoDosOptions& options) {
    if (xexPaths.empty()) throw AtrError("no XEX file");
    // This test also keeps the subtraction below from reaching zero programs: with an intro there
    // are at least two files.
    if (options.intro && xexPaths.size() < 2) {
        throw AtrError("-x=intro: the intro and at least one program for the menu");
    }
    // Eleven files with an intro are ten programs and pass; eleven without one are refused.
    const std::size_t programs = xexPaths.size() - (options.intro ? 1 : 0);
    if (menuDisk && programs > maxMenuPrograms) {
        throw AtrError("a NoDOS menu has up to 10 programs (keys 1-9 and 0), not " +
                       std::to_string(programs));
    }
    if (!isValidSectorsOption(options.sectors)) {
        throw AtrError("a NoDOS disk has 3-65535 sectors (720 SD, 1040 ED)");
    }
}

void warnAboutLoadIntoPicture(const XexFile& file, std::vector<std::string>& warnings) {
    for (const XexSegment& segment : file.segments) {
        // Addresses are inclusive at both ends: a segment ending at $BC3F misses the screen, one
        // ending at $BC40 touches it.
        if (segment.start > pictureScreen.last || segment.end < pictureScreen.first) continue;
        warnings.push_back(formatText(
            "the program loads data to $%04X-$%04X, where the loading screen is ($BC40-$BFFF "
            "with 48 KB or more): the picture changes while the program is loaded",
            segment.start, segment.end));
        // One warning is enough, so the search ends at the first segment that overlaps.
        return;
    }
}

// The text form of a single program; where the program loads into the cells of the spinner or
// the bar, the disk shows the text without them and the spinner call is taken out of the loader.
StreamDisplay singleProgramTextDisplay(const XexFile& file, const LoaderInfo& loader,
                                       std::vector<std::string>& warnings) {
    StreamDisplay result;
    result.display = LoadingDisplay{};
    if (const XexSegment* segment = segmentUnderDisplayCells(file, textDisplayCells())) {
        warnings.push_back(
            displayCellsWarning("the program", *segment, "the disk shows only the Loading text"));
        // The spinner and bar flags of the result stay false here, which later keeps both out of
        // the report and the spinner out of the boot patches.
        result.display->textProgressBar = false;
        return result;
    }
    // A zero address in the loader's values means that this loader has no such part.
    result.spinner = loader.spinnerOperand != 0;
    result.bar = loader.progressRoutine != 0;
    return result;
}

StreamDisplay singleProgramDisplay(const XexFile& file, const LoaderInfo& loader,
                                   const NoDosOptions& options,
                                   const std::optional<LoadingPicture>& picture,
                                   std::vector<std::string>& warnings) {
    // A picture takes precedence over the text form and is shown even when showLoading is off;
    // that option is then only passed on. Its sectors start right behind the boot sectors.
    if (picture) {
        warnAboutLoadIntoPicture(file, warnings);
        return pictureStreamDisplay(*picture, loader.bootSectors + 1, loader, options.showLoading,
                                    {&file, "the program"}, warnings);
    }
    // An empty result has no display, so the stream gets no loading routine.
    if (!options.showLoading) return {};
    return singleProgramTextDisplay(file, loader, warnings);
}

NoDosReport buildSingleProgramDisk(SourceProgram& program, const std::filesystem::path& imagePath,
                                   const LoaderInfo& loader, const NoDosOptions& options,
                                   std::optional<LoadingPicture>& picture, NoDosReport report) {
    // The page comes first because the stream needs the loader's area, which depends on it.
    const std::uint32_t page =
        chooseDiskLoaderPage({&program}, nullptr, {}, loader, options, report.warnings);
    packDiskFiles({&program, 1}, options);
    // This has to be known before the stream is built, as the loading display is part of the
    // stream and counts towards its size.
    const StreamDisplay display =
        singleProgramDisplay(program.file, loader, options, picture, report.warnings);
    StreamContents contents;
    contents.basicOff = true;
    contents.loaderArea = loaderArea(loader, page);
    contents.loading = display.display;
    contents.packedSegments = packedSegmentsOf(program);
    ProgramStream stream = buildProgramStream(program.file, loader, contents);

    NoDosProgram& record = program.record;
    record.packedCount = stream.packedCount;
    record.bytesOnDisk = stream.bytes.size();
    const std::uint32_t pictureSectors = picture ? pictureSectorCount : 0;
    // Sectors are numbered from 1 and the picture, if there is one, lies between the boot sectors
    // and the program. With 3 boot sectors and no picture the program starts at sector 4, and a
    // stream of 10 sectors ends at 4 + 10 - 1 = 13.
    record.firstSector = loader.bootSectors + pictureSectors + 1;
    record.lastSector = record.firstSector + sectorsFor(stream.bytes.size()) - 1;
    // The numbers can only be filled in now, because the last sector follows from the size of the
    // finished stream.
    fillProgressNumbers(stream.bytes, stream.progress, record.firstSector, record.lastSector,
                        picture ? &picture->screen : nullptr);

    report.xexBytes = record.xexBytes;
    report.segmentCount = record.segmentCount;
    report.runAddress = record.runAddress;
    report.hasRun = record.hasRun;
    report.lastUsedSector = record.lastSector;
    report.programs.push_back(record);
    describeLoader(report, loader, page, options);
    // The display may have room for a spinner or bar while showLoading is off, so both conditions
    // must hold.
    report.spinnerShown = options.showLoading && display.spinner;
    report.progressShown = options.showLoading && display.bar;
    // The size is chosen after the last used sector is known; this call can still add to the
    // warnings.
    report.totalSectors = diskSectors(options.sectors, report.lastUsedSector,
                                      DiskSizeMessage{false, record.xexBytes}, report.warnings);

    BootPatches patches;
    patches.page = page;
    patches.flash = options.flash;
    patches.spinner = report.spinnerShown;
    // This is the sector just before the program's first one, so that loading begins behind the
    // picture. Without a picture the default of BootPatches stays.
    if (picture) patches.initialSector = loader.bootSectors + pictureSectors;
    writeNoDosImage(imagePath, report.totalSectors, makeBootSectors(loader, patches),
                    picture ? pictureSectorBytes(picture->screen) : Bytes{}, {&stream.bytes});
    return report;
}

}  // namespace

NoDosReport buildNoDosDisk(const std::vector<std::filesystem::path>& xexPaths,
                           const std::filesystem::path& menuPath,
                           const std::filesystem::path& imagePath, const NoDosOptions& options) {
    // A menu text makes a menu disk even for a single program, and two or more files do so without
    // a text.
    const bool menuDisk = xexPaths.size() >= 2 || !menuPath.empty();
    // Bad arguments are refused before any file is read; an empty list must not get as far as
    // programs.front() below.
    checkArguments(xexPaths, menuDisk, options);
    const LoaderInfo loader = readLoaderInfo(loaderResource(loaderResourceNumber(options)));
    NoDosReport report;
    std::optional<LoadingPicture> picture;
    if (!options.screenFile.empty()) {
        picture = readPicture(options.screenFile);
        // The report keeps 0 here when there is no picture.
        report.screenFirstSector = loader.bootSectors + 1;
        if (picture->unknownCharacters) {
            report.warnings.push_back(
                "the picture has characters the Atari does not have, they are shown as '?'");
        }
    }
    std::vector<SourceProgram> programs = readPrograms(xexPaths);
    if (menuDisk) {
        // The report is moved on with the picture's sector and warning already in it, so the
        // builder's own warnings follow behind.
        return buildMenuDisk(programs, menuPath, imagePath, loader, options, picture,
                             std::move(report));
    }
    return buildSingleProgramDisk(programs.front(), imagePath, loader, options, picture,
                                  std::move(report));
}

}  // namespace atr
