// The loading picture of NoDOS disks: any file becomes 960 screen codes or an AtrError, and the
// spinner and the progress bar lie on the screen.
#include "fuzz_target.h"
#include "nodos/loading_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using atr::fuzz::fuzzFailure;
    atr::LoadingPicture picture;
    if (!atr::fuzz::runStep("convert", [&] {
            picture = atr::convertPicture(atr::Bytes(data, data + size), "pic.txt");
        })) {
        return 0;
    }
    constexpr int cells = 24 * 40;
    if (picture.screen.size() != cells) fuzzFailure("a picture that is not 24 x 40");
    if (picture.spinnerPosition < -1 || picture.spinnerPosition >= cells) {
        fuzzFailure("the spinner lies off the screen");
    }
    if (picture.barPosition != -1 && (picture.barPosition < 0 || picture.barLength < 0 ||
                                      picture.barPosition + picture.barLength > cells)) {
        fuzzFailure("the progress bar lies off the screen");
    }
    atr::pictureSectorBytes(picture.screen);
    return 0;
}
