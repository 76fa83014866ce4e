// The DOS 2 family engine on fuzzed disks, with the DOS 2 consistency checker.
#include "engine_fuzz.h"
#include "fs/dos2/dos2_fs.h"
#include "fs/engines.h"
#include "fuzz_target.h"
#include "support/dos2_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace atr;
    const fuzz::EngineUnderTest engine{tryDos2Fs, [](const DiskImage&, const FileSystem& fs) {
                                           return test::checkDos2(dynamic_cast<const Dos2Fs&>(fs));
                                       }};
    fuzz::fuzzEngine({data, size}, engine);
    return 0;
}
