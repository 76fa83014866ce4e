#include "app/commands.h"

namespace atr {

void showDiskInformation(CommandLine&) {
    throw AtrError("-i is not available in this version");
}

}  // namespace atr
