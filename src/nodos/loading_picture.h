#pragma once
// The loading picture of a NoDOS disk (-x=screen=FILE): 40 x 24 characters shown while the disk
// loads, from a 960-byte ATASCII file or from a text in UTF-8 or in ATASCII. The spinner turns on
// its first "|", the progress bar fills its first "[   ]".
#include <filesystem>
#include <string>

#include "image/bytes.h"

namespace atr {

struct LoadingPicture {
    Bytes screen;              // 960 screen codes
    int spinnerPosition = -1;  // row * 40 + column; -1 = no spinner
    int barPosition = -1;      // the first cell inside the brackets; -1 = no bar
    int barLength = 0;
    bool unknownCharacters = false;  // some character became "?"
};

// The picture from a file's bytes; `fileName` (without directories) names it in errors.
LoadingPicture convertPicture(const Bytes& file, const std::string& fileName);
// Reads and converts the picture file; fails with "cannot open " and the path.
LoadingPicture readPicture(const std::filesystem::path& path);

struct ProgressBar {
    int position = -1;
    int length = 0;
};
// The first "[" followed by blanks and "]" on the same row, in screen codes.
ProgressBar findProgressBar(const Bytes& screen);

// The eight sectors of the picture on the disk: its screen codes, "NoDOS screen", zeros.
Bytes pictureSectorBytes(const Bytes& screen);

}  // namespace atr
