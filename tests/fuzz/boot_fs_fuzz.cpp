// The boot-disk reader on fuzzed tapes, NoDOS disks and ATX and PRO images: it only reads, so every
// change must fail and change nothing.
#include "engine_fuzz.h"
#include "fs/engines.h"
#include "fuzz_target.h"

namespace {

std::unique_ptr<atr::FileSystem> tryBootFs(atr::DiskImage& image) {
    if (auto fs = atr::tryTapeOrNoDosFs(image)) return fs;
    return atr::tryRawProtectedFs(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    atr::fuzz::fuzzEngine({data, size}, {tryBootFs, nullptr});
    return 0;
}
