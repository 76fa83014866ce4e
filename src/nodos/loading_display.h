#pragma once
// The loading display: a routine the builder puts into a stream at $0640 as an INIT segment. It
// prints "Loading /" (text form) or reads the loading picture into screen memory (picture form)
// and points the loader's spinner and progress bar at the screen. The routines are our 6502
// sources (resources/6502/loading_*.s); here they are chosen, and their values filled in.
#include <cstddef>
#include <cstdint>

#include "image/bytes.h"
#include "nodos/loader_resource.h"
#include "nodos/xex.h"

namespace atr {

// Where the routine's numbers sit in the stream, to be filled in once its sectors are known.
struct ProgressPatch {
    std::size_t pointerCodeOffset = 0;  // the 15-byte code that sets the bar's screen address
    std::size_t counterCodeOffset = 0;  // the 20-byte code that sets accumulator and step
    std::size_t textBarOffset = 0;      // first cell of the bar in the text; 0 = none
    std::size_t initEndOffset = 0;      // last byte of the INIT segment behind the routine
    int barPosition = 0;                // row * 40 + column
    int barLength = 0;                  // 0: no progress bar
};

struct LoadingDisplay {
    bool picture = false;      // picture form, else text form
    int spinnerPosition = -1;  // picture form: -1 = no spinner
    int barPosition = -1;      // picture form: -1 = no progress bar
    int barLength = 0;
    std::uint32_t pictureFirstSector = 0;  // picture form: the first of its eight sectors
    bool textProgressBar = true;           // text form: with the progress bar
};

// Appends the routine and its INIT segment to `stream`, in the form `display` asks for, pointed at
// the loader's spinner and progress bar.
ProgressPatch appendLoadingRoutine(Bytes& stream, const LoaderInfo& loader,
                                   const LoadingDisplay& display);

// The screen cells where the loader draws the spinner and the progress bar.
struct DisplayCells {
    int spinnerPosition = -1;  // row * 40 + column; -1 = none
    int barPosition = -1;      // -1 = none
    int barLength = 0;
};
// Where the text form draws them.
DisplayCells textDisplayCells();

// The first segment that loads into one of `cells` on the usual screens ($BC40 with 48 KB and
// more, $9C40 with BASIC on a 400/800); the loader would overwrite what it loads there.
const XexSegment* segmentUnderDisplayCells(const XexFile& file, const DisplayCells& cells);

// Fills in the bar's start, accumulator and step for a stream in firstSector..lastSector and
// draws the cells that are complete before the routine runs: into the text, or into `picture`
// (960 screen codes) in the picture form.
void fillProgressNumbers(Bytes& stream, const ProgressPatch& patch, std::uint32_t firstSector,
                         std::uint32_t lastSector, Bytes* picture);

}  // namespace atr
