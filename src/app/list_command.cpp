#include "app/commands.h"

namespace atr {

void listImage(CommandLine&, bool) {
    throw AtrError("-l is not available in this version");
}

}  // namespace atr
