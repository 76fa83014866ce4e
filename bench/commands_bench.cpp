// Whole commands through the built binary, as a user runs them, on generated images: a 16 MB
// SpartaDOS disk and a 16 MB MyDOS disk full of files in a few directories, a 720-sector DOS 2
// disk, and a directory of 2,000 small images for "dir -n". The times are wall-clock times of
// the runs (the work is in the child process).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "fs/dos2/dos2_fs.h"
#include "fs/factory.h"
#include "fs/sparta/sparta_fs.h"
#include "image/disk_image.h"
#include "platform/console.h"
#include "platform/file_replacement.h"
#include "support/run_vorka.h"

namespace {

using namespace atr;
namespace fs = std::filesystem;

Bytes fileContents(std::size_t size, int seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(seed));
    return bytes;
}

// Root files plus directories of files: `perDirectory` files of `size` bytes in the root and in
// each of `directories` directories.
void fillDisk(FileSystem& disk, int directories, int perDirectory, std::size_t size) {
    for (int d = 0; d <= directories; ++d) {
        const std::string dir = d == 0 ? "" : formatText("DIR%d", d);
        if (d != 0) disk.makeDirectory("", dir, {});
        for (int f = 0; f < perDirectory; ++f)
            disk.writeFile(dir, formatText("F%03d.DAT", f), fileContents(size, f + d), {});
    }
}

DiskImage largeSparta() {
    DiskImage image = makeBlankImage(256, 65535);
    SpartaFs::format(image, "BIG", {});
    image.sector(1)[7] = 0x80;  // the signature that the boot code would carry
    fillDisk(*openFileSystem(image), 5, 60, 35000);
    return image;
}

DiskImage largeMyDos() {
    DiskImage image = makeBlankImage(256, 64000);
    Dos2Fs::format(image, Dos2Variant::MyDos);
    auto disk = openFileSystem(image);
    fillDisk(*disk, 3, 60, 52000);
    disk->makeDirectory("", "NEW", {});  // for the files that -a adds
    return image;
}

DiskImage smallDos2() {
    DiskImage image = makeBlankImage(128, 720);
    Dos2Fs::format(image, Dos2Variant::Dos2);
    fillDisk(*openFileSystem(image), 0, 20, 2000);
    return image;
}

// The images, host files to add and the 2,000-image directory, made once per run of the
// benchmarks in a directory that is removed at the end, or in VORKA_BENCH_DIR, where they stay
// for profiling the same commands by hand.
class Workspace {
public:
    Workspace() : root_(chosenRoot()), keep_(std::getenv("VORKA_BENCH_DIR") != nullptr) {
        fs::create_directories(root_ / "add");
        fs::create_directories(root_ / "many");
        largeSparta().save(image("sparta16m"));
        largeMyDos().save(image("mydos16m"));
        const DiskImage small = smallDos2();
        small.save(image("dos2"));
        for (int i = 0; i < 100; ++i)
            host::replaceFile(root_ / "add" / formatText("H%03d.DAT", i),
                              fileContents(i < 40 ? 500 : 20000, i));
        for (int i = 0; i < 2000; ++i)
            small.save(root_ / "many" / formatText("D%04d.ATR", i));
    }
    ~Workspace() {
        if (!keep_) fs::remove_all(root_);
    }

    fs::path image(const std::string& name) const { return root_ / (name + ".atr"); }
    const fs::path& root() const { return root_; }

private:
    static fs::path chosenRoot() {
        if (const char* chosen = std::getenv("VORKA_BENCH_DIR")) return chosen;
        return fs::temp_directory_path() / formatText("vorka-bench-%u", std::random_device{}());
    }

    fs::path root_;
    bool keep_;
};

const Workspace& workspace() {
    static const Workspace instance;
    return instance;
}

void runOrFail(benchmark::State& state, const std::vector<std::string>& arguments,
               const fs::path& workDir) {
    const test::RunResult result = test::runVorka(arguments, workDir);
    if (result.exitCode != 0) state.SkipWithError(("vorka failed: " + result.err).c_str());
}

// A command that only reads the image.
void readCommand(benchmark::State& state, const char* imageName, std::vector<std::string> tail) {
    const Workspace& space = workspace();
    std::vector<std::string> arguments{space.image(imageName).string()};
    arguments.insert(arguments.end(), tail.begin(), tail.end());
    for (auto _ : state)
        runOrFail(state, arguments, space.root());
}

// A command on a fresh copy of the image (and an empty output directory), made outside the time.
void changeCommand(benchmark::State& state, const char* imageName,
                   const std::function<std::vector<std::string>(const fs::path&)>& tail) {
    const Workspace& space = workspace();
    const fs::path copy = space.root() / "work.atr";
    const fs::path output = space.root() / "out";
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(space.image(imageName), copy, fs::copy_options::overwrite_existing);
        fs::remove_all(output);
        fs::create_directories(output);
        std::vector<std::string> arguments{copy.string()};
        for (const std::string& argument : tail(output))
            arguments.push_back(argument);
        state.ResumeTiming();
        runOrFail(state, arguments, space.root() / "add");
    }
}

void BM_List(benchmark::State& state, const char* imageName) {
    readCommand(state, imageName, {"-l"});
}
void BM_Info(benchmark::State& state, const char* imageName) {
    readCommand(state, imageName, {"-i"});
}
void BM_ExtractAll(benchmark::State& state, const char* imageName) {
    changeCommand(state, imageName, [](const fs::path& output) {
        return std::vector<std::string>{"-o=" + output.string(), "-e", "*.*"};
    });
}
// 100 files of up to 20,000 bytes on SpartaDOS; on MyDOS, whose directories hold 64 files, 60 of
// them into an empty directory; the 40 small ones on the DOS 2 disk.
void BM_Add(benchmark::State& state, const char* imageName) {
    changeCommand(state, imageName, [imageName](const fs::path&) {
        const std::string name = imageName;
        if (name == "dos2")
            return std::vector<std::string>{"-a", "H00*.DAT", "H01*.DAT", "H02*.DAT", "H03*.DAT"};
        if (name == "mydos16m") {
            return std::vector<std::string>{"-p=NEW",   "-a",       "H00*.DAT", "H01*.DAT",
                                            "H02*.DAT", "H03*.DAT", "H04*.DAT", "H05*.DAT"};
        }
        return std::vector<std::string>{"-a", "H*.DAT"};
    });
}
void BM_DeleteAll(benchmark::State& state, const char* imageName) {
    changeCommand(state, imageName, [](const fs::path&) {
        return std::vector<std::string>{"-d", "*.*"};
    });
}
void BM_MemloDirectory(benchmark::State& state) {
    const Workspace& space = workspace();
    for (auto _ : state)
        runOrFail(state, {(space.root() / "many").string(), "-n"}, space.root());
}

}  // namespace

#define VORKA_COMMAND_BENCH(function)                   \
    BENCHMARK_CAPTURE(function, sparta16m, "sparta16m") \
        ->Unit(benchmark::kMillisecond)                 \
        ->UseRealTime();                                \
    BENCHMARK_CAPTURE(function, mydos16m, "mydos16m")   \
        ->Unit(benchmark::kMillisecond)                 \
        ->UseRealTime();                                \
    BENCHMARK_CAPTURE(function, dos2, "dos2")->Unit(benchmark::kMillisecond)->UseRealTime()

VORKA_COMMAND_BENCH(BM_List);
VORKA_COMMAND_BENCH(BM_Info);
VORKA_COMMAND_BENCH(BM_ExtractAll);
VORKA_COMMAND_BENCH(BM_Add);
VORKA_COMMAND_BENCH(BM_DeleteAll);
BENCHMARK(BM_MemloDirectory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
