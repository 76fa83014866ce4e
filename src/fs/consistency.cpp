/*
 * Compares the owners of sectors with the free map, words the differences as findings and repairs
 * the map from them. compareFreeMap sorts the differences into three lists; mapFindings reports
 * them and rebuildFreeMap acts on two of them, so one comparison serves both. The map is reached
 * only through the caller's functions: FreeMapView for reading, setFree for changing.
 * imageFindings stands apart and needs just the image, turning its recorded flaws and failed
 * checksums into findings of the same form. A finding's note flag decides whether problemCount
 * counts it.
 */
#include "fs/consistency.h"

#include <algorithm>
#include <utility>

namespace atr {

namespace {

// "320-333, 335, 871-943": ascending sector numbers as runs.
std::string runsText(const std::vector<std::uint32_t>& sectors) {
    std::string text;
    // Each pass takes one run and jumps behind it: 320, 321, 322, 335 gives "320-322, 335". The
    // numbers must ascend without repeats, or a run breaks early.
    for (std::size_t i = 0; i < sectors.size();) {
        std::size_t j = i;
        while (j + 1 < sectors.size() && sectors[j + 1] == sectors[j] + 1)
            ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(sectors[i]);
        if (j > i) text += "-" + std::to_string(sectors[j]);
        i = j + 1;
    }
    return text;
}

// One owned sector is enough to keep the whole unit, as they share a map bit. Unit 0 takes in the
// number 0, which is no sector and is skipped; the last unit may reach past the disk's end, so the
// scan stops at sectorCount.
bool unitOwned(const SectorOwners& owners, const FreeMapView& view, std::uint32_t first) {
    for (std::uint32_t s = first; s < first + view.unit && s <= owners.sectorCount(); ++s) {
        if (s != 0 && owners.ownerOf(s) != SectorOwners::nobody) return true;
    }
    return false;
}

// "CRC error, deleted data": the flaws of one recorded copy, or "good".
std::string flawsText(std::uint8_t flaws) {
    static constexpr std::pair<std::uint8_t, const char*> names[] = {
        {sector_flaw::lostData, "lost data"},
        {sector_flaw::crcError, "CRC error"},
        {sector_flaw::recordNotFound, "record not found"},
        {sector_flaw::deletedData, "deleted data"},
        {sector_flaw::weakData, "weak data"}};
    if (flaws == 0) return "good";
    std::string text;
    // Bits are struck from rest as they are named; what remains has no name in the table and is
    // printed as a hex status, so no flaw goes unreported.
    std::uint8_t rest = flaws;
    for (const auto& [bit, name] : names) {
        if ((flaws & bit) == 0) continue;
        text += (text.empty() ? "" : ", ") + std::string(name);
        rest &= static_cast<std::uint8_t>(~bit);
    }
    if (rest != 0) text += (text.empty() ? "status " : ", status ") + hexText(rest, 2);
    return text;
}

// Which copy the plain sector holds, after the text that says how the sector was recorded.
std::string keptText(const OddSector& odd) {
    // keptCopy counts from 0 and is negative when no copy's data could be kept; the text counts
    // copies from 1.
    if (odd.keptCopy < 0) return ": its data lies outside the file, the ATR holds zeros";
    if (odd.copies.size() == 1) return "";
    return ": the ATR holds copy " + std::to_string(odd.keptCopy + 1);
}

// A sector recorded more than once or with flaws is the disk's protection: a note. A sector
// whose only data lies outside the file is damage of the image file.
Finding oddSectorFinding(const OddSector& odd) {
    // Needs at least one copy, since copies[0] is read below; addOddSectorFindings sends sectors
    // without copies elsewhere.
    const std::string place = sectorText(odd.sector);
    if (odd.copies.size() > 1) {
        std::string copies;
        for (const std::uint8_t flaws : odd.copies)
            copies += (copies.empty() ? "" : "; ") + flawsText(flaws);
        return {"duplicate-sector", place,
                place + " is recorded " + std::to_string(odd.copies.size()) + " times (" + copies +
                    ")" + keptText(odd),
                true};
    }
    // A single copy without flaws leaves note at false, so this finding counts as a problem,
    // unlike the other two.
    if (odd.copies[0] == 0) return {"sector-error", place, place + " is recorded" + keptText(odd)};
    return {"sector-error", place,
            place + " is recorded with an error status (" + flawsText(odd.copies[0]) + ")" +
                keptText(odd),
            true};
}

// Sectors not recorded at all, a run (a whole track, say) in one note.
void addOddSectorFindings(std::vector<Finding>& findings, const std::vector<OddSector>& sectors) {
    // Missing sectors are collected first and reported after all the others, so that neighbours
    // can share a note even when other odd sectors stand between them in the list. Runs form only
    // if the list ascends.
    std::vector<std::uint32_t> missing;
    for (const OddSector& odd : sectors) {
        if (odd.copies.empty()) {
            missing.push_back(odd.sector);
        } else {
            findings.push_back(oddSectorFinding(odd));
        }
    }
    for (std::size_t i = 0; i < missing.size();) {
        std::size_t j = i;
        while (j + 1 < missing.size() && missing[j + 1] == missing[j] + 1)
            ++j;
        const std::string place = sectorsText(missing[i], missing[j]);
        const std::string verb = j == i ? " is" : " are";
        findings.push_back({"missing-sector", place,
                            place + verb + " not recorded: the ATR holds zeros there", true});
        i = j + 1;
    }
}

std::string recordPlace(const DiskImage& image, const TapeRecord& record) {
    const std::string place = "tape record " + std::to_string(record.number);
    // A record whose file index has no tape file is named by its number alone.
    if (record.file >= image.tapeFiles.size()) return place;
    return place + " (in TAPE" + std::to_string(record.file + 1) + ".BIN)";
}

// Standard records: the speed bytes, the control bytes the tape handler knows (full, partial,
// end of file) and the checksum.
void addTapeRecordFindings(std::vector<Finding>& findings, const DiskImage& image) {
    for (const TapeRecord& record : image.tapeRecords) {
        const std::string place = "record " + std::to_string(record.number);
        const std::string what = recordPlace(image, record);
        if (!record.markersOk) {
            findings.push_back(
                {"bad-record", place, what + " lacks the speed bytes $55 $55: it was skipped"});
            // Without the speed bytes the control byte and checksum are not judged, so such a
            // record gives one finding. A record that has them can give two, one for each.
            continue;
        }
        if (record.control != 0xFC && record.control != 0xFA && record.control != 0xFE) {
            findings.push_back({"bad-record", place,
                                what + " has the control byte " + hexText(record.control, 2) +
                                    ", not $FC, $FA or $FE"});
        }
        if (!record.checksumOk) {
            findings.push_back({"bad-block", place, what + " fails its checksum"});
        }
    }
}

}  // namespace

// Sectors owned but marked free are looked for one by one, lost ones by unit. isMapped and isFree
// have no defaults, so the caller must set both: calling an empty std::function throws.
MapDifference compareFreeMap(const SectorOwners& owners, const FreeMapView& view) {
    MapDifference difference;
    // The map may cover more sectors than the owners know; those beyond are not compared.
    const std::uint32_t last = std::min(view.last, owners.sectorCount());
    for (std::uint32_t s = view.first; s <= last; ++s) {
        if (!view.isMapped(s)) continue;
        const bool owned = owners.ownerOf(s) != SectorOwners::nobody;
        const bool free = view.isFree(s);
        if (owned && free) difference.ownedButFree.push_back(s);
        const std::uint32_t unitStart = s / view.unit * view.unit;
        // One sector speaks for its unit, so a lost unit is listed once. With units of 8 and first
        // = 1, unit 0 starts at 0, which is never visited, so sector 1 speaks for it.
        const bool firstOfUnit = s == std::max(unitStart, view.first);
        // If sector 16 has no owner but 19 does, their unit of 8 is in use and 16 is not lost.
        // unitOwned starts from unitStart, so it also sees sectors of the unit below view.first.
        if (!owned && !free && firstOfUnit && !view.keptUsed(s) &&
            !unitOwned(owners, view, unitStart)) {
            (view.surelyLost(s) ? difference.lost : difference.maybeLost).push_back(s);
        }
    }
    return difference;
}

std::vector<Finding> ownerFindings(const SectorOwners& owners) {
    std::vector<Finding> findings;
    for (const SectorOwners::Conflict& conflict : owners.conflicts()) {
        findings.push_back(
            {"cross-linked", owners.unitText(conflict.sector), owners.describe(conflict)});
    }
    for (const SectorOwners::Damage& damage : owners.damages()) {
        findings.push_back({"damaged", owners.owner(damage.owner).name, owners.describe(damage)});
    }
    return findings;
}

std::vector<Finding> mapFindings(const SectorOwners& owners, const MapDifference& difference) {
    std::vector<Finding> findings;
    for (const std::uint32_t s : difference.lost) {
        findings.push_back({"lost-sector", owners.unitText(s),
                            owners.unitText(s) + " is marked used but nothing owns it"});
    }
    for (const std::uint32_t s : difference.ownedButFree) {
        findings.push_back({"owned-but-free", owners.unitText(s),
                            owners.unitText(s) + " is marked free but belongs to " +
                                owners.owner(owners.ownerOf(s)).name});
    }
    // All doubtful sectors share one note, while each surely lost one above gets its own finding.
    if (!difference.maybeLost.empty()) {
        const std::size_t count = difference.maybeLost.size();
        const std::string runs = runsText(difference.maybeLost);
        const std::string units = count == 1 ? owners.unit() : owners.unit() + "s";
        findings.push_back({"lost-sector", units + " " + runs,
                            std::to_string(count) + " " + units +
                                (count == 1 ? " is marked used but no file owns it ("
                                            : " are marked used but no file owns them (") +
                                runs + "): the DOS of this disk may keep code or data there",
                            true});
    }
    return findings;
}

void addCounterFinding(std::vector<Finding>& findings, const std::string& counter,
                       std::uint32_t stored, std::uint32_t counted, bool asNote) {
    // Agreement gives no finding, so callers can call this without comparing first.
    if (stored == counted) return;
    const std::string says = counter + " says " + std::to_string(stored) +
                             " free sectors, the map " + std::to_string(counted);
    findings.push_back({"free-count", counter,
                        asNote ? says + ": the DOS of this disk may count otherwise" : says,
                        asNote});
}

std::size_t problemCount(const std::vector<Finding>& findings) {
    return static_cast<std::size_t>(std::count_if(
        findings.begin(), findings.end(), [](const Finding& finding) { return !finding.note; }));
}

std::vector<Finding> imageFindings(const DiskImage& image) {
    std::vector<Finding> findings;
    const DroppedProtection& protection = image.protection;
    if (protection.any()) {
        findings.push_back(
            {"protection", "the image",
             "the image records copy protection an ATR cannot hold: " + protection.text(), true});
    }
    addOddSectorFindings(findings, protection.sectors);
    addTapeRecordFindings(findings, image);
    // Blocks are numbered from 1, as turboFiles does for its BLOCK names, so "block 3" is the
    // block that would be BLOCK03.BIN on its own.
    for (std::size_t i = 0; i < image.turboBlocks.size(); ++i) {
        if (image.turboBlocks[i].checksumOk) continue;
        const std::string place = "block " + std::to_string(i + 1);
        findings.push_back({"bad-block", place, "turbo " + place + " fails its checksum"});
    }
    return findings;
}

// Either an incomplete record or a single damage forbids freeing, because a sector without an
// owner may then belong to something that could not be read. Cross-links alone do not forbid it.
bool mayFreeLostSectors(const SectorOwners& owners) {
    return owners.isComplete() && owners.damages().empty();
}

// The difference must come from these same owners and the map as it stands; it is not updated
// here, so a check after the repair needs a new compareFreeMap.
std::vector<std::string> rebuildFreeMap(const SectorOwners& owners, const MapDifference& difference,
                                        const std::function<void(std::uint32_t, bool)>& setFree) {
    std::vector<std::string> repairs;
    for (const std::uint32_t s : difference.ownedButFree) {
        setFree(s, false);
        repairs.push_back(owners.unitText(s) + " marked used: it belongs to " +
                          owners.owner(owners.ownerOf(s)).name);
    }
    // Marking owned sectors used comes before this test because it is right even with a broken
    // chain: an owner is known. Only freeing depends on the record being whole.
    if (!mayFreeLostSectors(owners)) return repairs;
    for (const std::uint32_t s : difference.lost) {
        // For a lost unit s is the sector that spoke for it in compareFreeMap, so setFree is
        // called once per unit.
        setFree(s, true);
        repairs.push_back(owners.unitText(s) + " freed: nothing owns it");
    }
    return repairs;
}

std::string sectorText(std::uint32_t n) {
    return "sector " + std::to_string(n);
}

std::string sectorsText(std::uint32_t first, std::uint32_t last) {
    return first == last ? sectorText(first)
                         : "sectors " + std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace atr
