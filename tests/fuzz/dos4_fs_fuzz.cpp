// The DOS 4 engine on fuzzed disks: it only reads, so every change must fail and change nothing.
#include "engine_fuzz.h"
#include "fs/engines.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    atr::fuzz::fuzzEngine({data, size}, {atr::tryDos4Fs, nullptr});
    return 0;
}
