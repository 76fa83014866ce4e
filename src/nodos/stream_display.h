#pragma once
// Which loading display a stream gets: the text form or the loading picture, with the spinner
// and the progress bar left out where the stream's own program loads data into their cells.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nodos/loader_resource.h"
#include "nodos/loading_display.h"
#include "nodos/loading_picture.h"
#include "nodos/xex.h"

namespace atr {

struct StreamDisplay {
    std::optional<LoadingDisplay> display;
    bool spinner = false;  // the spinner turns
    bool bar = false;      // the progress bar fills
};

// The program that loads while the display is shown, to check against the display's cells;
// `who` names it in the warning ("the program", "the intro", "GAME.XEX").
struct LoadedProgram {
    const XexFile* file = nullptr;
    std::string who;
};

// The picture form for the picture in the eight sectors from `firstSector`; without
// `showLoading` it only shows the picture.
StreamDisplay pictureStreamDisplay(const LoadingPicture& picture, std::uint32_t firstSector,
                                   const LoaderInfo& loader, bool showLoading,
                                   const LoadedProgram& loaded, std::vector<std::string>& warnings);

// The text form, or none when the program loads into its cells: `instead` says what the disk
// shows then.
StreamDisplay textStreamDisplay(const LoaderInfo& loader, const LoadedProgram& loaded,
                                const std::string& instead, std::vector<std::string>& warnings);

// The warning when `segment` lies under the spinner or the bar.
std::string displayCellsWarning(const std::string& who, const XexSegment& segment,
                                const std::string& instead);

}  // namespace atr
