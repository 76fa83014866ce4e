#pragma once
// The steps that single-program and menu disks share: reading the programs, choosing the
// loader's page, and writing the image.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "image/bytes.h"
#include "nodos/loader_page.h"
#include "nodos/loader_resource.h"
#include "nodos/nodos_builder.h"
#include "nodos/xex.h"

namespace atr {

inline constexpr std::uint32_t noDosSectorBytes = 128;
inline constexpr std::uint32_t pictureSectorCount = 8;
// The builder's INIT routines live in page 6 (resources/6502/init_routine.inc).
inline constexpr AddressRange builderPage = {0x0600, 0x06FF};

// One XEX file of the disk.
struct SourceProgram {
    std::string fileName;  // without directories
    XexFile file;
    NoDosProgram record;
    std::vector<Bytes> packedSegments;  // per segment its ZX02 data; empty: stored as it is
};

// The packed segments to hand to the stream builder; nothing when the file is not packed.
inline const std::vector<Bytes>* packedSegmentsOf(const SourceProgram& program) {
    return program.packedSegments.empty() ? nullptr : &program.packedSegments;
}

// Reads and checks the files in command-line order, each with its own 8.3 name.
std::vector<SourceProgram> readPrograms(const std::vector<std::filesystem::path>& paths);

std::uint32_t sectorsFor(std::size_t bytes);

// With `pack`, fills `packedSegments` of every file of the disk (the intro too), all files in
// one run so that every processor has work.
void packDiskFiles(std::span<SourceProgram> files, const NoDosOptions& options);

// The page for the loader: no segment of the programs or of the intro, nor anything in `other`,
// may lie in its area.
std::uint32_t chooseDiskLoaderPage(const std::vector<const SourceProgram*>& programs,
                                   const SourceProgram* intro,
                                   const std::vector<AddressRange>& other, const LoaderInfo& loader,
                                   const NoDosOptions& options, std::vector<std::string>& warnings);

// Where the loader works at `page`: its boot sectors and the buffer behind them.
AddressRange loaderArea(const LoaderInfo& loader, std::uint32_t page);

// The report's loader fields; needs `lastUsedSector` set.
void describeLoader(NoDosReport& report, const LoaderInfo& loader, std::uint32_t page,
                    const NoDosOptions& options);

// The disk: the boot sectors from sector 1, the picture's sectors behind them (when not empty),
// then the streams, each from a new sector.
void writeNoDosImage(const std::filesystem::path& imagePath, std::uint32_t totalSectors,
                     const Bytes& boot, const Bytes& pictureSectors,
                     const std::vector<const Bytes*>& streams);

}  // namespace atr
