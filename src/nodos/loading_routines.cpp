/*
 * Splits each assembled loading routine into its stream bytes and the 11-byte parameter block
 * behind them, at compile time. The resulting tables are indexed by the wanted features, and the
 * two lookup functions return references to their entries, which last as long as the program.
 */
#include "nodos/loading_routines.h"

#include "resources/loading_picture.h"
#include "resources/loading_picture_bar.h"
#include "resources/loading_picture_spinner.h"
#include "resources/loading_picture_spinner_bar.h"
#include "resources/loading_text.h"
#include "resources/loading_text_bar.h"

namespace atr {

namespace {

// The parameter block behind the stream bytes (resources/6502/loading_display.inc).
constexpr std::size_t parameterBytes = 11;

// The resource is a template argument so that its size and length byte can be checked by
// static_assert. As that byte must equal the stream length, a routine has at most 255 stream bytes
// and one-byte offsets reach all of them.
template <const auto& resource>
constexpr LoadingRoutine readRoutine() {
    constexpr std::size_t streamBytes = resource.size() - parameterBytes;
    // The block starts with the number of stream bytes: a block of another layout shows here.
    static_assert(resource.size() > parameterBytes && resource[streamBytes] == streamBytes);
    const std::uint8_t* block = resource.data() + streamBytes;
    LoadingRoutine routine;
    routine.streamBytes = std::span(resource.data(), streamBytes);
    routine.spinnerPointer = block[1];
    routine.barPointer = block[2];
    routine.barCounters = block[3];
    routine.textBar = block[4];
    routine.pictureSector = block[5];
    // Positions are words with the low byte first, as a cell number can be up to 959.
    routine.spinnerPosition = block[6] | block[7] << 8;
    routine.barPosition = block[8] | block[9] << 8;
    routine.barLength = block[10];
    return routine;
}

constexpr LoadingRoutine textRoutines[] = {
    readRoutine<resources::loading_text0>(),
    readRoutine<resources::loading_text_bar0>(),
};
// The order is fixed by the index in pictureLoadingRoutine: the bar counts 1 and the spinner 2.
constexpr LoadingRoutine pictureRoutines[] = {
    readRoutine<resources::loading_picture0>(),
    readRoutine<resources::loading_picture_bar0>(),
    readRoutine<resources::loading_picture_spinner0>(),
    readRoutine<resources::loading_picture_spinner_bar0>(),
};

}  // namespace

const LoadingRoutine& textLoadingRoutine(bool progressBar) {
    return textRoutines[progressBar ? 1 : 0];
}

const LoadingRoutine& pictureLoadingRoutine(bool spinner, bool progressBar) {
    return pictureRoutines[(spinner ? 2 : 0) + (progressBar ? 1 : 0)];
}

}  // namespace atr
