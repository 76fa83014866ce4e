#pragma once
// The memory page where the NoDOS loader lives while it loads: one that no segment loads into,
// preferably one that no INIT routine touches.
#include <cstdint>
#include <string>
#include <vector>

#include "nodos/trace.h"

namespace atr {

struct AddressRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;  // inclusive
};

// The accesses that match a test: how many, and the first of them in list order.
struct AccessSummary {
    int count = 0;
    std::uint32_t target = 0;
    std::uint32_t codeAddress = 0;

    void add(const MemoryAccess& access);
    std::string text() const;
};

// Returns the page for a loader of `loaderBytes` bytes (`requestedPage` 0 chooses one), appending
// its warnings; fails when no page fits.
std::uint32_t chooseLoaderPage(std::uint32_t loaderBytes, int requestedPage,
                               const std::vector<AddressRange>& occupied,
                               const std::vector<MemoryAccess>& accesses, bool hasIntro,
                               std::vector<std::string>& warnings);

}  // namespace atr
