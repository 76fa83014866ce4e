// Speed of the engines on the largest template disks: filling a disk with files, listing and
// reading everything back, and deleting it all again.
#include <benchmark/benchmark.h>

#include "fs/dos2/dos2_fs.h"
#include "fs/factory.h"
#include "fs/sparta/sparta_fs.h"
#include "platform/console.h"
#include "templates/template_catalogue.h"
#include "templates/template_images.h"

namespace {

using namespace atr;

DiskImage templateDisk(const char* name) {
    return templateImage(*findTemplate(name));
}

Bytes fileContents(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

// Writes files of `size` bytes until the disk or its directory is full; returns their count.
int fill(FileSystem& fs, std::size_t size) {
    const Bytes contents = fileContents(size);
    int count = 0;
    try {
        for (;; ++count)
            fs.writeFile("", formatText("F%d.DAT", count), contents, {});
    } catch (const AtrError&) {
    }
    return count;
}

void fillListReadDelete(benchmark::State& state, const char* templateName) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        DiskImage image = templateDisk(templateName);
        auto fs = openFileSystem(image);
        fill(*fs, size);
        for (const DirEntry& entry : fs->listDirectory(false)) {
            bytes += fs->readFile(entry).size();
        }
        for (const DirEntry& entry : fs->listDirectory(false))
            fs->deleteFile(entry);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_MyDos720k(benchmark::State& state) {
    fillListReadDelete(state, "mydos720k");
}
void BM_Sparta720k(benchmark::State& state) {
    fillListReadDelete(state, "sparta720k");
}

void BM_ListLargeMyDos(benchmark::State& state) {
    DiskImage image = templateDisk("mydos720k");
    auto fs = openFileSystem(image);
    fill(*fs, 2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(fs->listDirectory(true));
}

// Files added to an empty disk of about 16 MB (256-byte sectors): the cost of one change must
// follow the sectors it touches, not the size of the image.
void addFiles(benchmark::State& state, int count, std::uint32_t sectors,
              void (*format)(DiskImage&)) {
    const Bytes contents = fileContents(20000);
    for (auto _ : state) {
        state.PauseTiming();
        DiskImage image = makeBlankImage(256, sectors);
        format(image);
        auto fs = openFileSystem(image);
        state.ResumeTiming();
        for (int i = 0; i < count; ++i)
            fs->writeFile("", formatText("F%d.DAT", i), contents, {});
    }
}

void BM_AddToLargeSparta(benchmark::State& state) {
    addFiles(state, 100, 65535, [](DiskImage& image) {
        SpartaFs::format(image, "BIG", {});
        image.sector(1)[7] = 0x80;  // the signature that the boot code would carry
    });
}
void BM_AddToLargeMyDos(benchmark::State& state) {
    // Close to the most sectors a MyDOS free map of 63 VTOC sectors covers; 60 files fill most
    // of the root directory.
    addFiles(state, 60, 64000, [](DiskImage& image) { Dos2Fs::format(image, Dos2Variant::MyDos); });
}

}  // namespace

BENCHMARK(BM_MyDos720k)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sparta720k)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLargeMyDos)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddToLargeSparta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddToLargeMyDos)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
