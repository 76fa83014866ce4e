#include "app/commands.h"

namespace atr {

void makeDirectoryPath(CommandLine&, const std::string&) {
    throw AtrError("-k is not available in this version");
}

}  // namespace atr
