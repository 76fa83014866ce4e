#pragma once
// The template images: each one an ATR file made by our own formatter from one row of the recipe
// table (geometry, file system, boot sectors), found by the catalogue's resource identifier.
#include <cstdint>
#include <optional>

#include "image/bytes.h"

namespace atr {

// The whole ATR file of the image, or nothing when no image has that identifier.
std::optional<Bytes> templateImage(std::uint16_t resourceId);

}  // namespace atr
