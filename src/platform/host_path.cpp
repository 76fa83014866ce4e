#include "platform/host_path.h"

namespace atr::host {

PathSplit splitPath(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return {separator, "", path};
    return {separator, path.substr(0, separator == 0 ? 1 : separator), path.substr(separator + 1)};
}

}  // namespace atr::host
