#include "fs/engines.h"

namespace atr {

std::unique_ptr<FileSystem> makeBootFs(DiskImage&) {
    throw AtrError("unknown DOS format");
}

}  // namespace atr
