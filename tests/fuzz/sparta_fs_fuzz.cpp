// The SpartaDOS engine on fuzzed disks, with the SpartaDOS consistency checker.
#include "engine_fuzz.h"
#include "fs/engines.h"
#include "fuzz_target.h"
#include "support/sparta_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace atr;
    const fuzz::EngineUnderTest engine{trySpartaFs, [](const DiskImage& image, const FileSystem&) {
                                           return test::checkSpartaDisk(image);
                                       }};
    fuzz::fuzzEngine({data, size}, engine);
    return 0;
}
