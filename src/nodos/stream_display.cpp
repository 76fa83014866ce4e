/*
 * Decides what a stream displays while it loads, and whether spinner and bar run. Both forms first
 * look for a segment of the loading program under the display's cells. On a clash they add a
 * warning, then the picture form keeps the bare picture while the text form gives up its display.
 */
#include "nodos/stream_display.h"

#include "platform/console.h"

namespace atr {

namespace {

// Null when there is no program to check or no segment lies under the cells, so callers need no
// separate test.
const XexSegment* segmentUnder(const LoadedProgram& loaded, const DisplayCells& cells) {
    return loaded.file == nullptr ? nullptr : segmentUnderDisplayCells(*loaded.file, cells);
}

}  // namespace

std::string displayCellsWarning(const std::string& who, const XexSegment& segment,
                                const std::string& instead) {
    return formatText(
        "%s loads data to $%04X-$%04X, where the spinner and the progress bar would be drawn "
        "($BC40-$BFFF or $9C40-$9FFF): %s",
        who.c_str(), segment.start, segment.end, instead.c_str());
}

StreamDisplay pictureStreamDisplay(const LoadingPicture& picture, std::uint32_t firstSector,
                                   const LoaderInfo& loader, bool showLoading,
                                   const LoadedProgram& loaded,
                                   std::vector<std::string>& warnings) {
    DisplayCells cells;
    if (showLoading) cells = {picture.spinnerPosition, picture.barPosition, picture.barLength};
    if (const XexSegment* segment = segmentUnder(loaded, cells)) {
        warnings.push_back(
            displayCellsWarning(loaded.who, *segment, "the disk shows only the picture"));
        // Back to the defaults, so that the display and both flags below are built without the
        // clashing positions.
        cells = {};
    }
    StreamDisplay result;
    result.display = LoadingDisplay{true, cells.spinnerPosition, cells.barPosition, cells.barLength,
                                    firstSector};
    // Each flag needs support in the loader and a position of 0 or above; the bar also needs a
    // length.
    result.spinner = loader.spinnerOperand != 0 && cells.spinnerPosition >= 0;
    result.bar = loader.progressRoutine != 0 && cells.barPosition >= 0 && cells.barLength > 0;
    return result;
}

StreamDisplay textStreamDisplay(const LoaderInfo& loader, const LoadedProgram& loaded,
                                const std::string& instead, std::vector<std::string>& warnings) {
    StreamDisplay result;
    if (const XexSegment* segment = segmentUnder(loaded, textDisplayCells())) {
        warnings.push_back(displayCellsWarning(loaded.who, *segment, instead));
        // `display` is still empty and both flags false here, so the stream gets no display.
        return result;
    }
    result.display = LoadingDisplay{};
    result.spinner = loader.spinnerOperand != 0;
    result.bar = loader.progressRoutine != 0;
    return result;
}

}  // namespace atr
