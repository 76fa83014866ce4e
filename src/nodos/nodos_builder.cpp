#include "nodos/nodos_builder.h"

#include "fs/atr_error.h"

namespace atr {

NoDosReport buildNoDosDisk(const std::vector<std::filesystem::path>&, const std::filesystem::path&,
                           const std::filesystem::path&, const NoDosOptions&) {
    throw AtrError("NoDOS disks cannot be built by this version");
}

}  // namespace atr
