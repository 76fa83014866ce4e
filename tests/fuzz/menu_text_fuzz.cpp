// The menu text of NoDOS menu disks: any bytes convert to lines of ATASCII, and a menu that fits
// is a screen of 24 x 40 characters.
#include <string_view>

#include "fuzz_target.h"
#include "nodos/menu_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using atr::fuzz::fuzzFailure;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool unknownCharacters = false;
    const atr::MenuText menu = atr::splitMenuText(atr::convertMenuText(text, unknownCharacters));
    atr::fuzz::runStep("screen", [&] {
        if (atr::menuScreen(menu.introLines, menu.titles).size() != 24 * 40) {
            fuzzFailure("a menu screen that is not 24 x 40");
        }
    });
    const std::string name(text.substr(0, 64));
    atr::imageNameIntro(name);
    atr::titleFromFileName(name, "GAME.XEX");
    return 0;
}
