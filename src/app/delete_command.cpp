#include "app/commands.h"

namespace atr {

void deleteFiles(CommandLine&, const std::string&) {
    throw AtrError("-d is not available in this version");
}

}  // namespace atr
