#pragma once
#include <filesystem>

namespace atr {

// The choices of one -x command.
struct NoDosOptions {
    int loaderPage = 0;  // 0: chosen by the builder
    bool showLoading = true;
    bool flash = true;
    bool pack = false;
    int sectors = 0;  // 0 automatic, 720, 1040, -1 as many as needed, or 3-65535
    bool intro = false;
    bool highSpeed = false;
    std::filesystem::path screenFile;
};

}  // namespace atr
