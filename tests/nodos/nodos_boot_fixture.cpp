/*
 * Boots a built disk in the Atari model and compares memory with the XEX file at each INIT call
 * and at the end. boot() first works out from the file which INIT calls must come, then hooks a
 * watcher into the model that sees the program counter before each instruction. Failures are
 * reported as googletest expectations, so the caller still gets the model back for checks of its
 * own.
 */
#include "nodos/nodos_boot_fixture.h"

#include <algorithm>

#include "nodos/xex.h"

namespace atr::test {

namespace {

// True if the segment touches even one byte of RUNAD or INITAD ($02E0-$02E3).
bool isVectorSegment(const XexSegment& segment) {
    return segment.start <= 0x02E3 && segment.end >= 0x02E0;
}

bool segmentInMemory(const XexFile& file, const XexSegment& segment, const Memory& memory) {
    for (std::uint32_t i = 0; i < segment.length(); ++i) {
        if (memory[segment.start + i] != file.bytes[segment.dataOffset + i]) return false;
    }
    return true;
}

// Checks, whenever the loader jumps into an INIT routine, that exactly the segments up to that
// INIT segment have arrived. With `skipInits` the routine returns at once instead of running, for
// programs whose INIT code needs more of the machine than the model has.
class InitWatch {
public:
    InitWatch(const XexFile& file, std::uint32_t loaderFirst, std::uint32_t loaderLast,
              bool skipInits)
        : file_(file), loaderFirst_(loaderFirst), loaderLast_(loaderLast), skipInits_(skipInits) {
        // Replays the load in a blank memory, so the INIT address read after a segment is what the
        // loader would find at that point, later bytes replacing earlier ones.
        Memory image{};
        for (std::size_t k = 0; k < file.segments.size(); ++k) {
            const XexSegment& segment = file.segments[k];
            for (std::uint32_t i = 0; i < segment.length(); ++i) {
                image[segment.start + i] = file.bytes[segment.dataOffset + i];
            }
            if (!setsVector(segment, initVector)) continue;
            const std::uint16_t init =
                static_cast<std::uint16_t>(image[0x02E2] | image[0x02E3] << 8);
            // An address below $0100 is no call: $0080 is left out of the list.
            if (init >= 0x0100) expected_.push_back({init, k});
        }
    }

    void operator()(AtariModel& model, std::uint16_t pc) {
        // A jump counts as a call only if the previous instruction lay in the loader, so an INIT
        // routine looping to its own start is not counted twice.
        const bool fromLoader = lastPc_ >= loaderFirst_ && lastPc_ <= loaderLast_;
        lastPc_ = pc;
        // Calls must come in file order. A wrong or missing one leaves called_ behind, which
        // boot() notices at the end.
        if (!fromLoader || called_ >= expected_.size() || pc != expected_[called_].address) return;
        const std::size_t k = expected_[called_++].segment;
        EXPECT_TRUE(segmentsInMemory(file_, k + 1, model.memory())) << "INIT " << called_;
        if (skipInits_) model.cpu().returnFromSubroutine();
        // Looks at the first later segment that is not a vector and then stops.
        for (std::size_t j = k + 1; j < file_.segments.size(); ++j) {
            if (isVectorSegment(file_.segments[j])) continue;
            // A segment that loads what is there already cannot show whether it came early.
            if (segmentInMemory(file_, file_.segments[j], loadedImage(file_, k + 1))) break;
            EXPECT_FALSE(segmentInMemory(file_, file_.segments[j], model.memory()))
                << "segment " << j << " already there at INIT " << called_;
            break;
        }
    }

    std::size_t expectedCalls() const { return expected_.size(); }
    std::size_t calls() const { return called_; }

private:
    struct Call {
        std::uint16_t address;
        std::size_t segment;
    };
    // A reference: the parsed file must outlive the watcher.
    const XexFile& file_;
    std::uint32_t loaderFirst_;
    std::uint32_t loaderLast_;
    std::vector<Call> expected_;
    bool skipInits_;
    std::size_t called_ = 0;
    std::uint16_t lastPc_ = 0;
};

}  // namespace

std::uint16_t runJumpAddress(const BuiltDisk& disk) {
    Bytes boot;
    for (std::uint32_t n = 1; n <= disk.report.bootSectors; ++n)
        boot.insert(boot.end(), disk.image.sector(n).begin(), disk.image.sector(n).end());
    const Bytes jump = {0x6C, 0xE0, 0x02};
    // The offset of JMP ($02E0) in the boot sectors is also its offset in memory: offset $50 with
    // loader page 7 gives $0750.
    const auto at = std::search(boot.begin(), boot.end(), jump.begin(), jump.end());
    EXPECT_NE(at, boot.end());
    return static_cast<std::uint16_t>(disk.report.loaderPage * 256 + (at - boot.begin()));
}

BootResult boot(BuiltDisk disk, const Bytes& xex, const ModelOptions& modelOptions,
                bool skipInits) {
    BootResult result{std::move(disk), nullptr, {}};
    const XexFile file = parseXex(xex, "test");
    // Taken from result.disk, because the disk parameter has been moved from.
    const NoDosReport& report = result.disk.report;
    const std::uint32_t loaderFirst = report.loaderPage * 256;
    InitWatch watch(file, loaderFirst, loaderFirst + report.bootSectors * 128 - 1, skipInits);
    result.model = std::make_unique<AtariModel>(result.disk.image, modelOptions);
    AtariModel& model = *result.model;
    model.beforeInstruction = [&watch, &model](std::uint16_t pc) { watch(model, pc); };
    if (skipInits) {
        // An INIT routine may start at the run address: stop where the loader jumps to it.
        result.outcome = model.bootUntil(runJumpAddress(result.disk));
        // The boot stopped before the jump, so the vector is checked instead of the address
        // reached.
        EXPECT_EQ(le16(&model.memory()[runVector]), file.runAddress);
    } else {
        result.outcome = model.bootUntil(static_cast<std::uint16_t>(file.runAddress));
    }
    // The hook refers to the local watcher, but the model lives on in the result, so it has to be
    // cleared before returning.
    model.beforeInstruction = nullptr;
    EXPECT_TRUE(result.outcome.reached) << result.outcome.failure;
    EXPECT_EQ(model.bootLoadAddress(), loaderFirst);
    EXPECT_EQ(watch.calls(), watch.expectedCalls());
    EXPECT_TRUE(segmentsInMemory(file, file.segments.size(), model.memory()));
    return result;
}

BootResult buildAndBoot(const Bytes& xex, const NoDosOptions& options,
                        const ModelOptions& modelOptions) {
    return boot(buildDisk(xex, options), xex, modelOptions);
}

}  // namespace atr::test
