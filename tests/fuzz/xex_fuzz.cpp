// The XEX parser and the analysis of a program's memory use: the segments the parser accepts
// lie inside the file and inside the 64 KiB of the Atari, and tracing their 6502 code ends.
#include "fuzz_target.h"
#include "nodos/trace.h"
#include "nodos/xex.h"

namespace {

using atr::fuzz::fuzzFailure;

void checkSegments(const atr::XexFile& file) {
    for (const atr::XexSegment& segment : file.segments) {
        if (segment.end < segment.start || segment.end > 0xFFFF) fuzzFailure("segment range");
        if (segment.dataOffset + segment.length() > file.bytes.size()) {
            fuzzFailure("segment data beyond the file");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using atr::fuzz::runStep;
    atr::XexFile file;
    if (!runStep("parse", [&] { file = atr::parseXex(atr::Bytes(data, data + size), "f.xex"); })) {
        return 0;
    }
    checkSegments(file);
    runStep("stack page", [&] { atr::checkStackPage(file, "f.xex"); });
    const bool isIntro = size % 2 == 1;
    runStep("analyse", [&] { atr::analyseXex(file, isIntro); });
    return 0;
}
