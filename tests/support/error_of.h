#pragma once
#include <functional>
#include <string>

namespace atr::test {

// The message of the AtrError that the action throws, or "no error".
std::string errorOf(const std::function<void()>& action);

}  // namespace atr::test
