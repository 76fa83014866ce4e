// ZX02 packing: the production compressor against the direct transcription of the parse (the
// tests' oracle) on a fixed corpus shaped like real programs, one 40 KB segment on its own, and
// packSegments on all processors. The direct runs also check that both give the same bytes. The
// heap counter is the most memory in use at once during one compression.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "nodos/zx02_compress.h"
#include "nodos/zx02_pack.h"
#include "support/zx02_inputs.h"
#include "support/zx02_oracle.h"

namespace {

std::atomic<std::size_t> heapInUse{0};
std::atomic<std::size_t> heapPeak{0};
constexpr std::size_t heapHeader = 16;  // the block's size, kept in front of it

}  // namespace

void* operator new(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + heapHeader));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t now = heapInUse.fetch_add(size) + size;
    std::size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return block + heapHeader;
}

// GCC sees the free() of a block it believes came from new; this pair owns both sides.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* pointer) noexcept {
    if (pointer == nullptr) return;
    auto* block = static_cast<unsigned char*>(pointer) - heapHeader;
    heapInUse.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}
#pragma GCC diagnostic pop

void operator delete(void* pointer, std::size_t) noexcept {
    operator delete(pointer);
}

namespace {

using namespace atr;
using test::Shape;

constexpr std::size_t corpusSegmentCount = 24;
constexpr std::size_t fortyKilobytes = 40 * 1024;

// The largest segments of the real programs, then text, screens, runs, random bytes and one
// 40 KB segment that mixes them: about 30 segments, 270 KB.
const std::vector<Bytes>& benchCorpus() {
    static const std::vector<Bytes> corpus = [] {
        std::vector<test::NamedSegment> real =
            test::corpusSegments(std::filesystem::path(VORKA_CORPUS) / "xex");
        std::stable_sort(real.begin(), real.end(), [](const auto& a, const auto& b) {
            return a.bytes.size() > b.bytes.size();
        });
        std::vector<Bytes> segments;
        for (std::size_t i = 0; i < real.size() && i < corpusSegmentCount; ++i)
            segments.push_back(real[i].bytes);
        segments.push_back(test::shapedBytes(Shape::Text, 16 * 1024));
        segments.push_back(test::shapedBytes(Shape::Screen, 960 * 8));
        segments.push_back(test::shapedBytes(Shape::MixedRuns, 16 * 1024));
        segments.push_back(test::shapedBytes(Shape::Run, 16 * 1024));
        segments.push_back(test::shapedBytes(Shape::Random, 16 * 1024));
        segments.push_back(test::shapedBytes(Shape::Program, fortyKilobytes));
        return segments;
    }();
    return corpus;
}

const Bytes& fortyKilobyteSegment() {
    return benchCorpus().back();
}

std::size_t totalBytes(const std::vector<Bytes>& segments) {
    std::size_t total = 0;
    for (const Bytes& segment : segments)
        total += segment.size();
    return total;
}

void reportCorpus(benchmark::State& state, const std::vector<Bytes>& segments) {
    state.counters["segments"] = static_cast<double>(segments.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(segments)));
}

void BM_Zx02Production40K(benchmark::State& state) {
    const Bytes& segment = fortyKilobyteSegment();
    for (auto _ : state) {
        heapPeak.store(heapInUse.load());
        const std::size_t before = heapInUse.load();
        benchmark::DoNotOptimize(zx02Compress(segment));
        state.counters["peak_heap_MB"] = static_cast<double>(heapPeak.load() - before) / 1e6;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * segment.size()));
}

void BM_Zx02Direct40K(benchmark::State& state) {
    const Bytes& segment = fortyKilobyteSegment();
    const Bytes expected = zx02Compress(segment);
    for (auto _ : state) {
        if (test::zx02CompressDirect(segment) != expected) {
            state.SkipWithError("the production compressor differs from the direct parse");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * segment.size()));
}

void BM_Zx02ProductionCorpus(benchmark::State& state) {
    for (auto _ : state) {
        for (const Bytes& segment : benchCorpus())
            benchmark::DoNotOptimize(zx02Compress(segment));
    }
    reportCorpus(state, benchCorpus());
}

void BM_Zx02DirectCorpus(benchmark::State& state) {
    std::vector<Bytes> expected;
    for (const Bytes& segment : benchCorpus())
        expected.push_back(zx02Compress(segment));
    for (auto _ : state) {
        for (std::size_t k = 0; k < benchCorpus().size(); ++k) {
            if (test::zx02CompressDirect(benchCorpus()[k]) != expected[k]) {
                state.SkipWithError("the production compressor differs from the direct parse");
            }
        }
    }
    reportCorpus(state, benchCorpus());
}

// The corpus as one program of segments at $2000 on, as the builder hands it over.
XexFile corpusAsProgram() {
    XexFile file;
    file.bytes = {0xFF, 0xFF};
    for (const Bytes& segment : benchCorpus()) {
        XexSegment header;
        header.start = 0x2000;
        header.end = 0x2000 + static_cast<std::uint32_t>(segment.size()) - 1;
        header.dataOffset = file.bytes.size() + 4;
        file.bytes.insert(file.bytes.end(), {0x00, 0x20, static_cast<std::uint8_t>(header.end),
                                             static_cast<std::uint8_t>(header.end >> 8)});
        file.bytes.insert(file.bytes.end(), segment.begin(), segment.end());
        file.segments.push_back(header);
    }
    return file;
}

void BM_Zx02PackSegmentsCorpus(benchmark::State& state) {
    const XexFile program = corpusAsProgram();
    const XexFile* const files[] = {&program};
    for (auto _ : state)
        benchmark::DoNotOptimize(packSegments(files));
    reportCorpus(state, benchCorpus());
}

}  // namespace

BENCHMARK(BM_Zx02Production40K)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Zx02Direct40K)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(BM_Zx02ProductionCorpus)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Zx02DirectCorpus)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Zx02PackSegmentsCorpus)->Unit(benchmark::kMillisecond)->UseRealTime();
