/*
 * Turns host XEX files into program records, packs their segments on request, finds a page for the
 * loader and writes the finished sectors to an image. `readPrograms` comes first, because packing
 * and the page choice both work on the parsed `file` it leaves in each `SourceProgram`. The page
 * choice weighs two things: the ranges that segments load into, and the addresses that traced code
 * touches. `writeNoDosImage` knows nothing of programs; it lays out byte blocks in the order
 * given.
 */
#include "nodos/nodos_disk.h"

#include <algorithm>

#include "fs/atr_error.h"
#include "image/disk_image.h"
#include "nodos/program_names.h"
#include "nodos/trace.h"
#include "nodos/zx02_pack.h"
#include "platform/host_files.h"

namespace atr {

namespace {

// Larger files cannot fit on any disk; the limit only keeps the read bounded.
constexpr std::uint64_t maxXexFileBytes = 64u << 20;

SourceProgram readProgram(const std::filesystem::path& path, bool severalFiles,
                          const std::vector<std::string>& takenNames) {
    const auto bytes = host::readWholeFile(path, maxXexFileBytes);
    if (!bytes) throw AtrError("cannot open " + host::displayText(path));
    SourceProgram program;
    program.fileName = host::displayText(path.filename());
    program.file = parseXex(*bytes, host::displayText(path));
    checkStackPage(program.file, severalFiles ? program.fileName : "");
    // A reference into `program`, so the fields set through it are part of the returned value.
    NoDosProgram& record = program.record;
    record.name = programAtariName(program.fileName, takenNames);
    record.xexBytes = program.file.bytes.size();
    record.segmentCount = static_cast<int>(program.file.segments.size());
    record.runAddress = program.file.runAddress;
    record.hasRun = program.file.hasRun;
    return program;
}

void addSegments(std::vector<AddressRange>& occupied, const XexFile& file) {
    for (const XexSegment& segment : file.segments)
        occupied.push_back({segment.start, segment.end});
}

}  // namespace

std::vector<SourceProgram> readPrograms(const std::vector<std::filesystem::path>& paths) {
    std::vector<SourceProgram> programs;
    std::vector<std::string> names;
    for (const std::filesystem::path& path : paths) {
        // The names given so far go in with each file, so path order decides who keeps the plain
        // name: of two files called game.xex in different directories, the first becomes GAME.XEX
        // and the second GAME2.XEX.
        programs.push_back(readProgram(path, paths.size() > 1, names));
        names.push_back(programs.back().record.name);
    }
    return programs;
}

std::uint32_t sectorsFor(std::size_t bytes) {
    // Rounds up to whole sectors: 128 bytes need 1, 129 need 2, and 0 need none.
    return static_cast<std::uint32_t>((bytes + noDosSectorBytes - 1) / noDosSectorBytes);
}

void packDiskFiles(std::span<SourceProgram> files, const NoDosOptions& options) {
    // Leaving here keeps `packedSegments` empty, which `packedSegmentsOf` reports as a null
    // pointer.
    if (!options.pack) return;
    std::vector<const XexFile*> xexFiles;
    for (const SourceProgram& program : files)
        xexFiles.push_back(&program.file);
    // Results are matched to files by position, so `xexFiles` must keep the order of `files`.
    std::vector<std::vector<Bytes>> packed = packSegments(xexFiles);
    for (std::size_t k = 0; k < files.size(); ++k)
        files[k].packedSegments = std::move(packed[k]);
}

std::uint32_t chooseDiskLoaderPage(const std::vector<const SourceProgram*>& programs,
                                   const SourceProgram* intro,
                                   const std::vector<AddressRange>& other, const LoaderInfo& loader,
                                   const NoDosOptions& options,
                                   std::vector<std::string>& warnings) {
    std::vector<AddressRange> occupied = {builderPage};
    std::vector<MemoryAccess> accesses;
    for (const SourceProgram* program : programs) {
        addSegments(occupied, program->file);
        // False: code reached from the run address does not count as running during the load; INIT
        // routines do in either case.
        const std::vector<MemoryAccess> found = analyseXex(program->file, false);
        accesses.insert(accesses.end(), found.begin(), found.end());
    }
    if (intro != nullptr) {
        addSegments(occupied, intro->file);
        // The intro's main code runs while the loader is still in memory, so its accesses count as
        // during the load.
        const std::vector<MemoryAccess> found = analyseXex(intro->file, true);
        accesses.insert(accesses.end(), found.begin(), found.end());
    }
    occupied.insert(occupied.end(), other.begin(), other.end());
    return chooseLoaderPage(loader.workingBytes(), options.loaderPage, occupied, accesses,
                            intro != nullptr, warnings);
}

AddressRange loaderArea(const LoaderInfo& loader, std::uint32_t page) {
    // `last` is inclusive, hence the 1 taken off: page 7 with $300 working bytes gives
    // $0700-$09FF.
    return {page * 256, page * 256 + loader.workingBytes() - 1};
}

void describeLoader(NoDosReport& report, const LoaderInfo& loader, std::uint32_t page,
                    const NoDosOptions& options) {
    report.loaderPage = page;
    report.loaderEnd = loaderArea(loader, page).last;
    report.bootSectors = loader.bootSectors;
    // Sectors count from 1, so with 3 boot sectors and 100 as the last used sector, 97 follow the
    // boot.
    report.sectorsAfterBoot = report.lastUsedSector - loader.bootSectors;
    report.packed = options.pack;
    report.highSpeed = options.highSpeed;
}

void writeNoDosImage(const std::filesystem::path& imagePath, std::uint32_t totalSectors,
                     const Bytes& boot, const Bytes& pictureSectors,
                     const std::vector<const Bytes*>& streams) {
    DiskImage image = makeBlankImage(noDosSectorBytes, totalSectors);
    std::uint32_t next = 1;
    // `next` is shared by all calls, so each block begins in the sector after the previous one. A
    // block of 200 bytes takes two sectors, 128 bytes and then 72, and the rest of the second
    // keeps what the blank image held. An empty block uses no sector.
    auto put = [&image, &next](const Bytes& bytes) {
        for (std::size_t offset = 0; offset < bytes.size(); offset += noDosSectorBytes) {
            const auto sector = image.sector(next++);
            const std::size_t count =
                std::min<std::size_t>(noDosSectorBytes, bytes.size() - offset);
            std::copy_n(bytes.begin() + offset, count, sector.begin());
        }
    };
    put(boot);
    put(pictureSectors);
    for (const Bytes* stream : streams)
        put(*stream);
    image.save(imagePath);
}

}  // namespace atr
