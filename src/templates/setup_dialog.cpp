#include "templates/settings.h"

namespace atr {

bool runSetupDialog(Settings&) {
    return false;
}

}  // namespace atr
