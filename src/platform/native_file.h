#pragma once
// An open file as the host names it, for members of classes whose header is shared by every
// host: a descriptor on POSIX, a HANDLE on Windows. Both hosts use -1 for none
// (INVALID_HANDLE_VALUE is -1 as a pointer).
#include <cstdint>

namespace atr::host {

using NativeFile = std::intptr_t;
constexpr NativeFile noNativeFile = -1;

}  // namespace atr::host
