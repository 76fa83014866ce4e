#include "fs/engines.h"

namespace atr {

std::unique_ptr<FileSystem> tryDosXeFs(DiskImage&) {
    return nullptr;
}

}  // namespace atr
