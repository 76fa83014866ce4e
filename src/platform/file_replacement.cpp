#include "platform/file_replacement.h"

namespace atr::host {

bool replaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    FileReplacement file(target);
    return file.open() && file.write(bytes) && file.close() && file.commit();
}

}  // namespace atr::host
