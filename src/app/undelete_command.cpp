#include "app/commands.h"

namespace atr {

void undeleteFiles(CommandLine&, const std::string&) {
    throw AtrError("-u is not available in this version");
}

}  // namespace atr
