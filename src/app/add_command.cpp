#include "app/commands.h"

namespace atr {

void addFiles(CommandLine&, const std::string&) {
    throw AtrError("-a is not available in this version");
}

}  // namespace atr
