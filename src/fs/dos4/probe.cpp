#include "fs/engines.h"

namespace atr {

std::unique_ptr<FileSystem> tryDos4Fs(DiskImage&) {
    return nullptr;
}

}  // namespace atr
