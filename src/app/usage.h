#pragma once

namespace atr {

const char* usageText();

}  // namespace atr
