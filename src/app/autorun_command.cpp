#include "app/commands.h"

namespace atr {

void setAutorun(CommandLine&, const std::string&, int) {
    throw AtrError("-r is not available in this version");
}

}  // namespace atr
