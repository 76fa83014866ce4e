#pragma once
// The ownership record of an engine as texts, for comparing in tests.
#include <string>
#include <vector>

#include "fs/sector_owners.h"

namespace atr::test {

// The name of the owner of sector n, "" when nothing owns it.
inline std::string ownerName(const SectorOwners& owners, std::uint32_t n) {
    const auto id = owners.ownerOf(n);
    return id == SectorOwners::nobody ? "" : owners.owner(id).name;
}

// Every conflict, then every damage, as the record describes them.
inline std::vector<std::string> describedProblems(const SectorOwners& owners) {
    std::vector<std::string> texts;
    for (const auto& conflict : owners.conflicts())
        texts.push_back(owners.describe(conflict));
    for (const auto& damage : owners.damages())
        texts.push_back(owners.describe(damage));
    return texts;
}

}  // namespace atr::test
