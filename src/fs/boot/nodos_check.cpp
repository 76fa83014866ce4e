/*
 * Checks a NoDOS disk in the order in which it boots: the boot sectors, the first stream, then the
 * streams that a menu in it points at. Problems are collected as findings in one shared vector
 * instead of being thrown, so a bad program does not hide faults in the others. Each stage relies
 * on the one before: the menu is looked up only in a first stream that was read without damage,
 * and overlaps are judged only between streams that really begin where the menu says.
 */
#include "fs/boot/nodos_check.h"

#include <algorithm>
#include <string>

#include "fs/boot/nodos_files.h"
#include "nodos/boot_sectors.h"

namespace atr {

namespace {

constexpr std::size_t bootSectorBytes = 128;

// The loader checks itself after every INIT routine: the XOR of its boot sectors must be $5A.
void checkBootSectors(const DiskImage& image, std::vector<Finding>& findings) {
    const std::uint32_t bootSectors = image.sector(1)[1];
    std::uint8_t sum = 0;
    // The second bound keeps a boot count larger than the disk from reading past the last sector.
    for (std::uint32_t n = 1; n <= bootSectors && n <= image.sectorCount; ++n) {
        const auto sector = image.sector(n);
        // At most 128 bytes of a sector enter the sum, even where the image stores longer sectors.
        for (std::size_t i = 0; i < std::min(sector.size(), bootSectorBytes); ++i)
            sum ^= sector[i];
    }
    // One altered byte always shows: changing $10 to $11 turns the XOR from $5A into $5B. Two
    // changes can cancel each other out.
    if (sum == bootCheckValue) return;
    const std::string place = sectorsText(1, bootSectors);
    findings.push_back({"check-byte", place,
                        "the loader's boot " + place + " fail their check: their bytes XOR to " +
                            hexText(sum, 2) + ", not " + hexText(bootCheckValue, 2)});
}

// What the reading of one stream found; `who` names the stream in the texts.
void checkStream(const NoDosStreamScan& scan, const std::string& who,
                 std::vector<Finding>& findings) {
    const std::uint32_t first = scan.file.firstSector;
    // The cases exclude one another, so a stream yields at most one finding. A missing end mark is
    // reported only if nothing broke the reading off earlier.
    if (!scan.begins) {
        findings.push_back({"stream", sectorText(first), who + " does not begin with FF FF"});
    } else if (scan.damage) {
        const NoDosStreamDamage& damage = *scan.damage;
        findings.push_back(
            {damage.zx02 ? "zx02" : "stream", sectorText(damage.sector),
             who + " breaks off in " + sectorText(damage.sector) + ": " + damage.what});
    } else if (!scan.endMark) {
        findings.push_back({"stream", sectorText(scan.file.lastSector),
                            who + " has no end mark: it runs to the end of the disk"});
    }
}

struct ReadStream {
    std::string name;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

// The builder gives every program stream sectors of its own.
void checkOverlaps(std::vector<ReadStream> streams, std::vector<Finding>& findings) {
    // Once sorted by first sector, comparing neighbours is enough to tell whether there is an
    // overlap: if no neighbouring pair overlaps, no pair does. The stable sort keeps menu order
    // for entries that point at the same sector.
    std::stable_sort(streams.begin(), streams.end(),
                     [](const ReadStream& a, const ReadStream& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < streams.size(); ++i) {
        const ReadStream& earlier = streams[i - 1];
        const ReadStream& later = streams[i];
        // The last sector belongs to the stream, so after one that ends in sector 20 the next may
        // start at 21, but not at 20.
        if (later.first > earlier.last) continue;
        findings.push_back({"stream", later.name,
                            "the streams of " + earlier.name + " (" +
                                sectorsText(earlier.first, earlier.last) + ") and " + later.name +
                                " (" + sectorsText(later.first, later.last) + ") overlap"});
    }
}

// The menu's programs: each entry must point at a stream of its own after the first one.
void checkMenu(const DiskImage& image, const NoDosStreamScan& menuStream,
               std::vector<Finding>& findings) {
    // Without a menu segment this is empty, so a disk with a single program passes through without
    // findings.
    const std::vector<NoDosMenuEntry> entries = noDosMenuEntries(menuStream.file.contents);
    std::vector<ReadStream> streams;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const NoDosMenuEntry& entry = entries[k];
        // The tenth entry has k = 9 and gives key 0; the first nine give keys 1 to 9.
        const std::string points = "the menu's key " + std::to_string((k + 1) % 10) + " (" +
                                   entry.name + ") points at " + sectorText(entry.firstSector);
        if (entry.firstSector > image.sectorCount) {
            findings.push_back(
                {"menu", entry.name,
                 points + ", beyond the disk's " + std::to_string(image.sectorCount) + " sectors"});
            continue;
        }
        if (entry.firstSector <= menuStream.file.lastSector) {
            findings.push_back(
                {"menu", entry.name,
                 points + ", not after the menu's stream (" +
                     sectorsText(menuStream.file.firstSector, menuStream.file.lastSector) + ")"});
            continue;
        }
        const NoDosStreamScan scan = scanNoDosStream(image, entry.firstSector);
        // Reported as a menu fault and kept out of the later steps: there is no stream here whose
        // contents or sector range could be judged.
        if (!scan.begins) {
            findings.push_back({"menu", entry.name, points + ", where no stream begins"});
            continue;
        }
        checkStream(scan, "the stream of " + entry.name, findings);
        // A damaged stream is included too, with the range up to where its reading ended.
        streams.push_back({entry.name, scan.file.firstSector, scan.file.lastSector});
    }
    checkOverlaps(std::move(streams), findings);
}

}  // namespace

std::vector<Finding> noDosFindings(const DiskImage& image) {
    std::vector<Finding> findings;
    checkBootSectors(image, findings);
    const std::uint32_t first = noDosFirstDataSector(image);
    // Happens when the boot sectors, plus a loading picture if there is one, take up the whole
    // disk. There is then nothing to scan, and only the boot check's result goes along.
    if (first > image.sectorCount) {
        findings.push_back({"stream", sectorText(first), "the disk ends before its first stream"});
        return findings;
    }
    const NoDosStreamScan scan = scanNoDosStream(image, first);
    checkStream(scan, "the first stream (from " + sectorText(first) + ")", findings);
    // A missing end mark alone does not prevent the menu check, since the segments before it were
    // still read.
    if (scan.begins && !scan.damage) checkMenu(image, scan, findings);
    return findings;
}

}  // namespace atr
