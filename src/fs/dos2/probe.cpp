#include "fs/engines.h"

namespace atr {

std::unique_ptr<FileSystem> tryDos2Fs(DiskImage&) {
    return nullptr;
}

}  // namespace atr
