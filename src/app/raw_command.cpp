#include "app/commands.h"

namespace atr {

void writeRawSectors(CommandLine&, const std::string&, std::uint32_t) {
    throw AtrError("-raw is not available in this version");
}

}  // namespace atr
