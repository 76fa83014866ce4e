#include "fs/boot/nodos_files.h"

#include "fs/atr_error.h"

namespace atr {

std::uint32_t noDosFirstDataSector(const DiskImage& image) {
    return image.sector(1)[1] + 1u;
}

NoDosFile readNoDosStream(const DiskImage&, std::uint32_t) {
    throw AtrError("damaged NoDOS disk");
}

std::vector<NoDosFile> readNoDosFiles(const DiskImage&) {
    return {};
}

std::string noDosName(const DiskImage&) {
    return "NoDOS (one XEX program, no DOS)";
}

}  // namespace atr
