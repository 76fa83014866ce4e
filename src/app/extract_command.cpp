#include "app/commands.h"

namespace atr {

void extractFiles(CommandLine&, const std::string&, bool) {
    throw AtrError("-e is not available in this version");
}

}  // namespace atr
