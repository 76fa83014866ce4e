// The ZX02 decoder on any bytes, and the compressor against it: whatever the compressor makes
// of the input decodes to the input again, using the whole stream.
#include "fuzz_target.h"
#include "nodos/zx02_compress.h"
#include "nodos/zx02_decode.h"

namespace {

// The compressor's cheapest parse is quadratic at worst; longer inputs only slow the search.
constexpr std::size_t roundTripLimit = 4096;
// A NoDOS segment is at most 64 KiB.
constexpr std::size_t outputLimit = 65536;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using atr::fuzz::fuzzFailure;
    const std::span<const std::uint8_t> input(data, size);
    if (const auto decoded = atr::zx02Decode(input, outputLimit)) {
        if (decoded->consumed > size) fuzzFailure("the decoder read past its input");
        if (decoded->bytes.size() > outputLimit) fuzzFailure("the decoder passed its limit");
    }
    if (size == 0 || size > roundTripLimit) return 0;
    const atr::Bytes packed = atr::zx02Compress(input);
    const auto unpacked = atr::zx02Decode(packed, outputLimit);
    if (!unpacked) fuzzFailure("a compressed stream does not decode");
    if (unpacked->consumed != packed.size()) fuzzFailure("the end mark is not the stream's end");
    if (unpacked->bytes != atr::Bytes(input.begin(), input.end())) {
        fuzzFailure("a compressed stream decodes to other bytes");
    }
    return 0;
}
