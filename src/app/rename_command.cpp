#include "app/commands.h"

namespace atr {

void renameFiles(CommandLine&, const std::string&, const std::string&) {
    throw AtrError("-m is not available in this version");
}

}  // namespace atr
