#pragma once
// The loading display routines as assembled (resources/6502/loading_text.s, loading_picture.s,
// one variant per form): the stream bytes, a segment at $0640 with the INIT segment behind it,
// and from the parameter block the places where the builder fills in values.
#include <cstdint>
#include <span>

namespace atr {

// Offsets count from the first stream byte; 0 means the variant has no such place.
struct LoadingRoutine {
    std::span<const std::uint8_t> streamBytes;
    std::uint8_t spinnerPointer = 0;  // pointer code for the spinner
    std::uint8_t barPointer = 0;      // pointer code for the progress bar
    std::uint8_t barCounters = 0;     // counter code for the progress bar
    std::uint8_t textBar = 0;         // first cell of the bar in the text
    std::uint8_t pictureSector = 0;   // the picture's first sector, 16 bits
    // Where the text form draws spinner and bar; 0 in the picture form, where the picture says.
    int spinnerPosition = 0;  // row * 40 + column
    int barPosition = 0;
    int barLength = 0;
};

// "Loading /" with the spinner, with or without the progress bar.
const LoadingRoutine& textLoadingRoutine(bool progressBar);
// Reads the picture onto the screen, with or without spinner and progress bar.
const LoadingRoutine& pictureLoadingRoutine(bool spinner, bool progressBar);

}  // namespace atr
