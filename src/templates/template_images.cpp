#include "templates/template_images.h"

namespace atr {

std::optional<Bytes> templateImage(std::uint16_t) {
    return std::nullopt;
}

}  // namespace atr
