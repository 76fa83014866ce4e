#include "fs/engines.h"

namespace atr {

std::unique_ptr<FileSystem> trySpartaFs(DiskImage&) {
    return nullptr;
}

}  // namespace atr
