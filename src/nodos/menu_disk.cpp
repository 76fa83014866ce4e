/*
 * Builds a NoDOS disk with a menu: boot sectors, an optional picture, the menu stream with an
 * optional intro, then one stream per program. buildMenuDisk runs the steps, and their order
 * matters, because each needs results of earlier ones: titles go into the menu program, its size
 * limits the loader page, and the page goes into the menu stream. Sector numbers come last, when
 * the lengths of the streams are known. The helpers share MenuParts, whose pointers lead back to
 * the caller's files, so titles, sizes and sectors are written into the caller's records.
 */
#include "nodos/menu_disk.h"

#include <string_view>

#include "fs/atr_error.h"
#include "nodos/boot_sectors.h"
#include "nodos/disk_size.h"
#include "nodos/menu_program.h"
#include "nodos/menu_stream.h"
#include "nodos/menu_text.h"
#include "nodos/nodos_stream.h"
#include "nodos/stream_display.h"
#include "platform/console.h"
#include "platform/host_files.h"

namespace atr {

namespace {

// A menu text of 24 lines is short; the limit only keeps the read bounded.
constexpr std::uint64_t maxMenuTextBytes = 1 << 20;

// Points into the caller's vector of files, which must not grow or shrink while this is in use.
struct MenuParts {
    SourceProgram* intro = nullptr;
    std::vector<SourceProgram*> programs;  // in key order
};

// With an intro, the first file is the intro and gets no menu key; the others keep their order.
MenuParts splitFiles(std::vector<SourceProgram>& files, bool hasIntro) {
    MenuParts parts;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (hasIntro && i == 0) {
            parts.intro = &files[i];
        } else {
            parts.programs.push_back(&files[i]);
        }
    }
    return parts;
}

MenuText readMenuText(const std::filesystem::path& menuPath, const std::filesystem::path& imagePath,
                      std::size_t programs, std::vector<std::string>& warnings) {
    // Without a menu file the image name supplies the intro text, and the empty title list makes
    // giveTitles derive the titles from the file names.
    if (menuPath.empty()) return {{imageNameIntro(host::displayText(imagePath.filename()))}, {}};
    const auto bytes = host::readWholeFile(menuPath, maxMenuTextBytes);
    if (!bytes) throw AtrError("cannot open " + host::displayText(menuPath));
    bool unknownCharacters = false;
    MenuText text = splitMenuText(convertMenuText(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
        unknownCharacters));
    if (unknownCharacters) {
        warnings.push_back(
            "the menu text has characters the Atari does not have, they are shown as '?'");
    }
    // Fewer titles than programs are fine, as giveTitles fills the gaps; a surplus title would
    // have no program to belong to.
    if (text.titles.size() > programs) {
        throw AtrError("the menu text has " + std::to_string(text.titles.size()) +
                       " titles after ---, but there are " + std::to_string(programs) +
                       " programs");
    }
    return text;
}

void giveTitles(const MenuParts& parts, const std::vector<std::string>& titles) {
    for (std::size_t k = 0; k < parts.programs.size(); ++k) {
        NoDosProgram& record = parts.programs[k]->record;
        // An empty title counts as missing, so a blank entry can keep the default for one program
        // while later ones get their own titles.
        record.title = k < titles.size() && !titles[k].empty()
                           ? titles[k]
                           : titleFromFileName(parts.programs[k]->fileName, record.name);
    }
}

// Reads the titles from the records, so giveTitles has to run first.
Bytes buildMenuProgram(const MenuParts& parts, const MenuText& text) {
    std::vector<std::string> titles;
    std::vector<std::string> names;
    for (const SourceProgram* program : parts.programs) {
        titles.push_back(program->record.title);
        names.push_back(program->record.name);
    }
    return makeMenuProgram(names, menuScreen(text.introLines, titles));
}

StreamDisplay menuStreamDisplay(const MenuParts& parts, const LoaderInfo& loader,
                                const NoDosOptions& options,
                                const std::optional<LoadingPicture>& picture,
                                std::vector<std::string>& warnings) {
    // The file pointer is null when there is no intro.
    const LoadedProgram intro{parts.intro != nullptr ? &parts.intro->file : nullptr, "the intro"};
    if (picture) {
        // The picture sits directly behind the boot sectors, so its first sector is bootSectors +
        // 1.
        return pictureStreamDisplay(*picture, loader.bootSectors + 1, loader, options.showLoading,
                                    intro, warnings);
    }
    if (!options.showLoading) return {};
    return textStreamDisplay(loader, intro, "the intro and the menu load without the Loading text",
                             warnings);
}

// The programs use the text form even when the menu has a picture. Each record gets its packed
// count and size here, before placeStreams copies it into the report.
std::vector<ProgramStream> buildProgramStreams(const MenuParts& parts, const LoaderInfo& loader,
                                               const NoDosOptions& options,
                                               std::vector<std::string>& warnings) {
    std::vector<ProgramStream> streams;
    for (SourceProgram* program : parts.programs) {
        StreamContents contents;
        if (options.showLoading) {
            contents.loading = textStreamDisplay(loader, {&program->file, program->record.name},
                                                 "it loads without the Loading text", warnings)
                                   .display;
        }
        contents.packedSegments = packedSegmentsOf(*program);
        streams.push_back(buildProgramStream(program->file, loader, contents));
        program->record.packedCount = streams.back().packedCount;
        program->record.bytesOnDisk = streams.back().bytes.size();
    }
    return streams;
}

void describeMenu(NoDosReport& report, const MenuParts& parts, const MenuStream& menu,
                  std::uint32_t firstSector) {
    report.menuFirstSector = firstSector;
    // The last sector is inclusive: a stream of 5 sectors starting at 12 ends at 16.
    report.menuLastSector = firstSector + sectorsFor(menu.bytes.size()) - 1;
    report.menuStreamBytes = menu.bytes.size();
    report.hasIntro = parts.intro != nullptr;
    if (parts.intro != nullptr) report.introProgram = parts.intro->record;
    // The general program fields of the report describe the first program, so the menu needs at
    // least one.
    const NoDosProgram& first = parts.programs.front()->record;
    report.xexBytes = first.xexBytes;
    report.segmentCount = first.segmentCount;
    report.runAddress = first.runAddress;
    report.hasRun = first.hasRun;
}

// Gives every program stream its sectors behind the menu stream, and fills in the numbers that
// depend on them.
void placeStreams(NoDosReport& report, const MenuParts& parts, MenuStream& menu,
                  std::vector<ProgramStream>& streams, std::optional<LoadingPicture>& picture,
                  const LoaderInfo& loader, std::uint32_t page) {
    std::vector<std::uint32_t> firstSectors;
    // The streams follow each other without a gap: if the menu ends at 40, a program of 3 sectors
    // gets 41 to 43 and the next one starts at 44.
    std::uint32_t next = report.menuLastSector + 1;
    for (std::size_t k = 0; k < streams.size(); ++k) {
        NoDosProgram& record = parts.programs[k]->record;
        record.firstSector = next;
        record.lastSector = next + sectorsFor(streams[k].bytes.size()) - 1;
        next = record.lastSector + 1;
        firstSectors.push_back(record.firstSector);
        // No picture is passed, since program streams draw the bar in their own text.
        fillProgressNumbers(streams[k].bytes, streams[k].progress, record.firstSector,
                            record.lastSector, nullptr);
        // Copied only now, so that the report has the sectors just assigned.
        report.programs.push_back(record);
    }
    report.lastUsedSector = next - 1;
    // Needs the first sector of every program, so it has to wait for the loop.
    fillMenuProgram(menu.bytes, menu.menuOffset, loader, page, firstSectors);
    // May draw finished cells of the bar into the picture, so the picture's sectors must be made
    // after this call.
    fillProgressNumbers(menu.bytes, menu.progress, report.menuFirstSector, report.menuLastSector,
                        picture ? &picture->screen : nullptr);
}

}  // namespace

NoDosReport buildMenuDisk(std::vector<SourceProgram>& files, const std::filesystem::path& menuPath,
                          const std::filesystem::path& imagePath, const LoaderInfo& loader,
                          const NoDosOptions& options, std::optional<LoadingPicture>& picture,
                          NoDosReport report) {
    const MenuParts parts = splitFiles(files, options.intro);
    const MenuText text = readMenuText(menuPath, imagePath, parts.programs.size(), report.warnings);
    giveTitles(parts, text.titles);
    const Bytes menu = buildMenuProgram(parts, text);

    const std::vector<const SourceProgram*> programs(parts.programs.begin(), parts.programs.end());
    // The menu counts as an occupied range when the page is chosen, so that the loader does not
    // end up where the menu loads. The end is inclusive, hence the - 1.
    const AddressRange menuRange = {menuAddress,
                                    menuAddress + static_cast<std::uint32_t>(menu.size()) - 1};
    const std::uint32_t page =
        chooseDiskLoaderPage(programs, parts.intro, {menuRange}, loader, options, report.warnings);
    // The loader page has been chosen by now, from the files as they were before this step.
    packDiskFiles(files, options);
    const StreamDisplay display =
        menuStreamDisplay(parts, loader, options, picture, report.warnings);
    std::vector<ProgramStream> streams =
        buildProgramStreams(parts, loader, options, report.warnings);
    // The hook is left out when the intro itself loads into its range; the intro then has to
    // return with RTS, as the warning says.
    const bool hook = parts.intro != nullptr && !introLoadsIntoHook(parts.intro->file);
    if (parts.intro != nullptr && !hook) {
        const AddressRange range = introHookRange();
        report.warnings.push_back(formatText(
            "the intro loads data to $%04X-$%04X, where vorka keeps the routine for JMP (DOSVEC): "
            "the intro has to end with RTS",
            range.first, range.last));
    }
    MenuStream menuStream = buildMenuStream(parts.intro, menu, loader, page, display.display, hook);

    const std::uint32_t pictureSectors = picture ? pictureSectorCount : 0;
    // With 3 boot sectors and the picture's eight, the menu starts at sector 12; without a picture
    // it starts at 4.
    describeMenu(report, parts, menuStream, loader.bootSectors + pictureSectors + 1);
    placeStreams(report, parts, menuStream, streams, picture, loader, page);
    describeLoader(report, loader, page, options);
    // With a picture the display tells whether a spinner was set up; without one the loader's own
    // ability decides.
    report.spinnerShown =
        options.showLoading && (picture ? display.spinner : loader.spinnerOperand != 0);
    report.progressShown =
        options.showLoading && (picture ? display.bar : loader.progressRoutine != 0);
    // Has to follow placeStreams, which sets lastUsedSector.
    report.totalSectors = diskSectors(options.sectors, report.lastUsedSector,
                                      DiskSizeMessage{true, 0}, report.warnings);

    BootPatches patches;
    patches.page = page;
    patches.flash = options.flash;
    patches.spinner = options.showLoading;
    // This is the sector just before the menu stream, so that loading passes over the picture.
    // Without a picture the default of BootPatches stays.
    if (picture) patches.initialSector = loader.bootSectors + pictureSectors;
    // The menu comes first and the programs follow in the order in which placeStreams numbered
    // them; another order would make the sectors stored in the menu wrong.
    std::vector<const Bytes*> streamBytes = {&menuStream.bytes};
    for (const ProgramStream& stream : streams)
        streamBytes.push_back(&stream.bytes);
    // The picture is turned into sectors only here, after placeStreams has drawn into it.
    writeNoDosImage(imagePath, report.totalSectors, makeBootSectors(loader, patches),
                    picture ? pictureSectorBytes(picture->screen) : Bytes{}, streamBytes);
    return report;
}

}  // namespace atr
