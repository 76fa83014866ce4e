/*
 * Compresses the suitable segments of several parsed files in parallel. packSegments lists one Job
 * per accepted segment, with pointers into the files and the result tables, and Workers shares the
 * list out through an atomic counter. The files must stay unchanged until packSegments returns,
 * since the jobs own nothing.
 */
#include "nodos/zx02_pack.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

#include "fs/atr_error.h"
#include "nodos/zx02_compress.h"
#include "platform/host_files.h"

namespace atr {

namespace {

constexpr std::uint32_t minimumLength = 16;
constexpr std::uint32_t romStart = 0xC000;
// Operating-system variables that change while a disk loads (SIO, timers, the clock, shadows).
constexpr std::uint32_t osZeroPageEnd = 0x007F;
constexpr std::uint32_t osPagesStart = 0x0200;
constexpr std::uint32_t osPagesEnd = 0x03FF;

struct Job {
    const XexFile* file;
    const XexSegment* segment;
    Bytes* result;
};

bool overlaps(const XexSegment& segment, std::uint32_t first, std::uint32_t last) {
    return segment.start <= last && segment.end >= first;
}

// Each job writes only its own result; the caller reads them after joining every worker.
class Workers {
public:
    explicit Workers(std::vector<Job>& jobs) : jobs_(jobs) {}

    void run(unsigned count) {
        std::vector<std::thread> threads;
        // An exception that left run while started threads were still joinable would end the
        // program, so a failed start is caught here.
        try {
            for (unsigned i = 1; i < count; ++i)
                threads.emplace_back([this] { work(); });
        } catch (const std::exception&) {
            // Fewer threads than processors: the ones running take the remaining jobs.
        }
        // The calling thread is a worker too, which is why the loop above starts at 1; with no
        // extra thread it does all the jobs.
        work();
        for (std::thread& thread : threads)
            thread.join();
        if (failed_.load()) throw AtrError("ZX02: not enough memory");
    }

private:
    void work() {
        try {
            // fetch_add hands out each index once, so no two workers write the same result. After
            // a failure the others stop before their next job.
            for (std::size_t k = next_.fetch_add(1); k < jobs_.size() && !failed_.load();
                 k = next_.fetch_add(1)) {
                const Job& job = jobs_[k];
                const auto data = std::span(job.file->bytes)
                                      .subspan(job.segment->dataOffset, job.segment->length());
                *job.result = zx02Compress(data);
            }
        } catch (const std::bad_alloc&) {
            // An exception must not leave a thread's function, so the flag carries the failure to
            // run, which throws after the joins.
            failed_.store(true);
        }
    }

    std::vector<Job>& jobs_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> failed_{false};
};

}  // namespace

bool isPackingJob(const XexSegment& segment) {
    return segment.length() >= minimumLength && segment.end < romStart &&
           !overlaps(segment, 0, osZeroPageEnd) && !overlaps(segment, osPagesStart, osPagesEnd);
}

std::vector<std::vector<Bytes>> packSegments(std::span<const XexFile* const> files) {
    std::vector<std::vector<Bytes>> results(files.size());
    std::vector<Job> jobs;
    for (std::size_t f = 0; f < files.size(); ++f) {
        // The inner vector gets its final size before pointers to its elements are taken; resizing
        // it later would leave the jobs with dangling pointers.
        results[f].resize(files[f]->segments.size());
        for (std::size_t s = 0; s < files[f]->segments.size(); ++s) {
            const XexSegment& segment = files[f]->segments[s];
            if (isPackingJob(segment)) jobs.push_back({files[f], &segment, &results[f][s]});
        }
    }
    // Longest first, so that the longest job does not start last.
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        return a.segment->length() > b.segment->length();
    });
    // Three jobs on eight processors give three workers: two new threads and the caller. Without
    // jobs the count is 0 and the results stay empty.
    const unsigned workers = static_cast<unsigned>(
        std::min<std::size_t>(std::max(host::processorCount(), 1u), jobs.size()));
    if (workers > 0) Workers(jobs).run(workers);
    return results;
}

}  // namespace atr
