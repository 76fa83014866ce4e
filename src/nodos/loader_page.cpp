/*
 * Finds a memory page for the NoDOS loader and warns about what may still clash with it there. A
 * requested page is either accepted or refused, while the automatic search weighs free pages by
 * how often code run during loading touches them. The warnings are then worked out for the chosen
 * page in the same way for both. Occupied ranges rule a page out, but recorded accesses only make
 * it less attractive.
 */
#include "nodos/loader_page.h"

#include "fs/atr_error.h"
#include "platform/console.h"

namespace atr {

namespace {

constexpr std::uint32_t firstLoaderPage = 5;
constexpr std::uint32_t automaticPageLimit = 0xA0;  // automatic choice ends below $A000
constexpr std::uint32_t requestedPageLimit = 0xC0;  // a requested page ends below $C000
constexpr std::uint32_t basicFirst = 0xA000;        // the BASIC ROM or a cartridge at power-on
constexpr std::uint32_t basicLast = 0xBFFF;
constexpr std::uint32_t screen48kFirst = 0xBC20;  // display list and screen of a 48 KB machine
constexpr std::uint32_t screen48kLast = 0xBFFF;
constexpr std::uint32_t stackPageFirst = 0x0100;
constexpr std::uint32_t stackPageLast = 0x01FF;

struct Area {
    std::uint32_t first;
    std::uint32_t last;
};

// Both ends are inclusive: 300 bytes at page 5 cover $0500-$062B. The last page may be partly
// unused, and data there does not count as a clash.
Area areaOf(std::uint32_t page, std::uint32_t loaderBytes) {
    return {page * 256, page * 256 + loaderBytes - 1};
}

bool isFree(const Area& area, const std::vector<AddressRange>& occupied) {
    for (const AddressRange& range : occupied) {
        // Two inclusive ranges overlap when each starts no later than the other ends, so sharing a
        // single byte is enough to rule the page out.
        if (range.first <= area.last && range.last >= area.first) return false;
    }
    return true;
}

AccessSummary loadTimeAccesses(const std::vector<MemoryAccess>& accesses, std::uint32_t first,
                               std::uint32_t last) {
    AccessSummary summary;
    for (const MemoryAccess& access : accesses) {
        // Accesses with an unknown target are left out, as their target field does not say which
        // address is reached; unknownTargetWrites() gathers those.
        if (access.duringLoad && !access.unknownTarget && access.target >= first &&
            access.target <= last) {
            summary.add(access);
        }
    }
    return summary;
}

AccessSummary unknownTargetWrites(const std::vector<MemoryAccess>& accesses) {
    AccessSummary summary;
    for (const MemoryAccess& access : accesses) {
        if (access.duringLoad && access.unknownTarget) summary.add(access);
    }
    return summary;
}

std::uint32_t acceptRequestedPage(std::uint32_t page, std::uint32_t loaderBytes,
                                  std::uint32_t pages, const std::vector<AddressRange>& occupied) {
    // The loader's last page must stay below $C0, so a two-page loader can start at $BE at the
    // latest, the same limit the error message prints.
    if (page >= firstLoaderPage && page + pages <= requestedPageLimit &&
        isFree(areaOf(page, loaderBytes), occupied)) {
        return page;
    }
    throw AtrError(formatText(
        "the page $%02X cannot be used for the loader (the file loads data there, or it is "
        "outside $05-$%02X)",
        page & 0xFF, (requestedPageLimit - pages) & 0xFF));
}

std::uint32_t choosePageAutomatically(std::uint32_t loaderBytes, std::uint32_t pages,
                                      const std::vector<AddressRange>& occupied,
                                      const std::vector<MemoryAccess>& accesses) {
    // 0 can mean "none found yet" because the search starts at page 5.
    std::uint32_t best = 0;
    int bestCount = 0;
    // The last page is what counts: with two pages the search ends at $9E, which fills memory up
    // to $9FFF.
    for (std::uint32_t page = firstLoaderPage; page + pages - 1 < automaticPageLimit; ++page) {
        const Area area = areaOf(page, loaderBytes);
        if (!isFree(area, occupied)) continue;
        const int count = loadTimeAccesses(accesses, area.first, area.last).count;
        // Only a strictly lower count replaces the best page, so the lowest page wins a tie.
        // Counts of 3, 1 and 1 on pages 5, 6 and 7 choose page 6.
        if (best == 0 || count < bestCount) {
            best = page;
            bestCount = count;
        }
        // No later page can beat a count of zero.
        if (count == 0) break;
    }
    if (best == 0) {
        throw AtrError(pages > 1 ? "no two pages are free for the NoDOS loader"
                                 : "no page is free for the NoDOS loader");
    }
    return best;
}

}  // namespace

void AccessSummary::add(const MemoryAccess& access) {
    // The first access added serves as the example in the message; later ones only raise the
    // count.
    if (count == 0) {
        target = access.target;
        codeAddress = access.codeAddress;
    }
    ++count;
}

std::string AccessSummary::text() const {
    return formatText("%d accesses, e.g. $%04X by the code at $%04X", count, target, codeAddress);
}

std::uint32_t chooseLoaderPage(std::uint32_t loaderBytes, int requestedPage,
                               const std::vector<AddressRange>& occupied,
                               const std::vector<MemoryAccess>& accesses, bool hasIntro,
                               std::vector<std::string>& warnings) {
    // Rounds up to whole pages: 256 bytes take one page, 257 take two.
    const std::uint32_t pages = (loaderBytes + 255) / 256;
    const std::uint32_t page =
        requestedPage > 0 ? acceptRequestedPage(static_cast<std::uint32_t>(requestedPage),
                                                loaderBytes, pages, occupied)
                          : choosePageAutomatically(loaderBytes, pages, occupied, accesses);
    const Area area = areaOf(page, loaderBytes);
    // Counted again for the final page, because a requested page was never weighed and the
    // automatic choice may have settled for the least used page rather than an untouched one.
    const AccessSummary inArea = loadTimeAccesses(accesses, area.first, area.last);
    if (inArea.count > 0) {
        warnings.push_back(
            std::string(hasIntro ? "an INIT routine or the intro" : "an INIT routine") +
            formatText(" uses the area of the NoDOS loader $%04X-$%04X (", area.first, area.last) +
            inArea.text() +
            "): what it leaves there is lost when the loader is read back from the disk");
    }
    // These cannot be compared with the loader's area, so the warning appears wherever the loader
    // lies.
    const AccessSummary unfollowed = unknownTargetWrites(accesses);
    if (unfollowed.count > 0) {
        warnings.push_back(formatText(
            "an INIT routine writes through a pointer the analysis cannot follow (%d writes, e.g. "
            "through $%02X by the code at $%04X): if it points into the NoDOS loader "
            "$%04X-$%04X, what it leaves there is lost when the loader is read back from the disk",
            unfollowed.count, unfollowed.target, unfollowed.codeAddress, area.first, area.last));
    }
    // Only a requested page can get here or into the screen check below, as the automatic search
    // ends at $9FFF.
    if (area.last >= basicFirst && area.first <= basicLast) {
        // The OS reads the boot sectors there before any routine of the disk can switch BASIC off.
        warnings.push_back(formatText(
            "the loader $%04X-$%04X lies where BASIC is ($A000-$BFFF): the disk boots only with "
            "BASIC off (OPTION held on an XL/XE) or on a 400/800 without a cartridge",
            area.first, area.last));
    }
    // This range lies inside the BASIC one, so a loader at $BC00-$BCFF gets both warnings.
    if (area.last > screen48kFirst - 1 && area.first <= screen48kLast) {
        warnings.push_back(formatText(
            "the loader $%04X-$%04X lies in the screen memory of a 48 KB machine ($BC20-$BFFF): "
            "the Loading text, the spinner or the picture overwrite it",
            area.first, area.last));
    }
    // The loader's own area starts at $0500 or higher, so the stack page needs a separate look.
    const AccessSummary inStack = loadTimeAccesses(accesses, stackPageFirst, stackPageLast);
    if (inStack.count > 0) {
        warnings.push_back("an INIT routine uses the stack page $0100-$01FF (" + inStack.text() +
                           "): the loader keeps its variables at the top of it");
    }
    return page;
}

}  // namespace atr
