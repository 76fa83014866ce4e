/*
 * Creates a bootable NoDOS disk from program files and reports how its sectors are used.
 * createNoDosImage sorts the files into programs and an optional menu text, checks that the target
 * is free and parses the options; only then does buildNoDosDisk run, so a bad argument ends the
 * command before the build. The report it returns drives all the output, with a first sector of 0
 * meaning that the disk has no such part. Option items are applied from left to right, so a later
 * one replaces an earlier one for the same setting.
 */
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/commands.h"
#include "fs/names.h"
#include "nodos/nodos_builder.h"
#include "platform/console.h"

namespace atr {

namespace {

// An item that matches no keyword is tried as a page number, so a misspelt keyword ends in this
// message too; that is why it lists them all.
const char* const pageMessage =
    "-x=: PAGE (hex $05-$BF, e.g. 07), noload, noflash, quiet, sd, ed, big, sectors=N, pack, hs, "
    "screen=FILE or intro, separated by commas";

// Only the text after the last dot counts, in either letter case: "menu.TXT" is a menu, a file
// called "txt" is not.
bool isMenuText(const std::string& argument) {
    const std::size_t dot = argument.rfind('.');
    return dot != std::string::npos && lowerCase(argument.substr(dot + 1)) == "txt";
}

std::vector<std::string> splitItems(const std::string& value) {
    std::vector<std::string> items;
    std::string item;
    for (char c : value) {
        // Empty items are dropped, so "07,,ed" and "07;ed," both give "07" and "ed".
        if (c == ',' || c == ';') {
            if (!item.empty()) items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item has no separator after it and is still waiting here.
    if (!item.empty()) items.push_back(item);
    return items;
}

int sectorsFromItem(const std::string& digits) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    const long sectors = std::strtol(digits.c_str(), &end, 10);
    // The whole text must be a number: an empty one leaves end at the start, and "720x" leaves it
    // at the "x".
    const bool converted = end != digits.c_str() && *end == '\0' && errno != ERANGE;
    if (!converted || sectors < 3 || sectors > 65535) {
        throw AtrError("-x=sectors=N: the number of sectors, 3-65535");
    }
    return static_cast<int>(sectors);
}

// The page is the high byte of an address and is read as hexadecimal, so "10" means page 16, at
// $1000. strtoul also takes "0x07", but not "$07".
int pageFromItem(const std::string& item) {
    char* end = nullptr;
    errno = 0;
    const unsigned long page = std::strtoul(item.c_str(), &end, 16);
    const bool converted = end != item.c_str() && *end == '\0' && errno != ERANGE;
    if (!converted || page < 0x05 || page > 0xBF) throw AtrError(pageMessage);
    return static_cast<int>(page);
}

void applyItem(NoDosOptions& options, const std::string& item) {
    const std::string lower = lowerCase(item);
    // "quiet" stands for both "noload" and "noflash". These three are handled ahead of the else-if
    // chain, so its last branch must leave them out, or they would be parsed as a page number.
    const bool quiet = lower == "quiet";
    if (lower == "noload" || quiet) options.showLoading = false;
    if (lower == "noflash" || quiet) options.flash = false;
    if (lower == "sd") {
        options.sectors = 720;
    } else if (lower == "ed") {
        options.sectors = 1040;
    } else if (lower == "big") {
        // -1 lies outside the 3-65535 that "sectors=" accepts, so it cannot be mistaken for a
        // requested size.
        options.sectors = -1;
    } else if (lower.starts_with("sectors=")) {
        // 8 is the length of "sectors="; with nothing after it, sectorsFromItem gets an empty text
        // and refuses it.
        options.sectors = sectorsFromItem(item.substr(8));
    } else if (lower == "pack") {
        options.pack = true;
    } else if (lower == "hs") {
        options.highSpeed = true;
    } else if (lower.starts_with("screen=") && item.size() >= 8) {
        // The name is cut from item and not from lower, because letter case can matter in host
        // file names. A bare "screen=" has 7 characters, fails the size test and is refused as a
        // page number.
        options.screenFile = host::pathFromText(item.substr(7));
    } else if (lower == "intro") {
        options.intro = true;
    } else if (lower != "noload" && lower != "noflash" && !quiet) {
        options.loaderPage = pageFromItem(item);
    }
}

std::string freeSectorsText(const NoDosReport& report) {
    // With 700 of 720 sectors used the text is "sectors 701-720 are free"; on a full disk the
    // range would start past the end.
    if (report.lastUsedSector >= report.totalSectors) return "no free sectors";
    return formatText("sectors %u-%u are free (-raw)", report.lastUsedSector + 1,
                      report.totalSectors);
}

void printSingleProgramLines(const NoDosReport& report, const host::Path& imagePath) {
    writeOut(
        formatText("Created %s: NoDOS disk, %zu bytes of XEX (%d segments) in %u sectors "
                   "after the boot sectors, %u sectors total, run $%04X\n",
                   host::displayText(imagePath).c_str(), report.xexBytes, report.segmentCount,
                   report.sectorsAfterBoot, report.totalSectors, report.runAddress));
    // The packing line takes its figures from the first program, so the list must not be empty
    // when front() is called.
    if (report.packed && !report.programs.empty()) {
        const NoDosProgram& program = report.programs.front();
        writeOut(formatText("ZX02: %d of %d segments packed, %zu bytes on the disk\n",
                            program.packedCount, program.segmentCount, program.bytesOnDisk));
    }
}

void printMenuLines(const NoDosReport& report, const host::Path& imagePath) {
    writeOut(formatText("Created %s: NoDOS disk with a menu of %zu programs, %u sectors total\n",
                        host::displayText(imagePath).c_str(), report.programs.size(),
                        report.totalSectors));
    if (report.hasIntro) {
        const NoDosProgram& intro = report.introProgram;
        // The parenthesis stays open here, so that the packed count can be added before the final
        // writeOut closes it.
        std::string line = formatText("  %4u-%-4u  intro %s, %zu bytes of XEX (%d segments",
                                      report.menuFirstSector, report.menuLastSector,
                                      intro.name.c_str(), intro.xexBytes, intro.segmentCount);
        if (report.packed) line += formatText(", %d packed", intro.packedCount);
        writeOut(line + formatText("), run $%04X, then the menu\n", intro.runAddress));
    } else {
        writeOut(formatText("  %4u-%-4u  menu\n", report.menuFirstSector, report.menuLastSector));
    }
    for (std::size_t k = 0; k < report.programs.size(); ++k) {
        const NoDosProgram& program = report.programs[k];
        // Programs are numbered from 1, and the remainder turns the tenth into 0, so the number
        // stays one digit wide.
        std::string line = formatText("  %4u-%-4u  %zu %-12s %zu bytes of XEX (%d segments",
                                      program.firstSector, program.lastSector, (k + 1) % 10,
                                      program.name.c_str(), program.xexBytes, program.segmentCount);
        if (report.packed) {
            line += formatText(", %d packed: %zu bytes on the disk", program.packedCount,
                               program.bytesOnDisk);
        }
        writeOut(line +
                 formatText("), run $%04X  \"%s\"\n", program.runAddress, program.title.c_str()));
    }
}

void printNoDosReport(const NoDosReport& report, const host::Path& imagePath) {
    // Sectors count from 1, so 0 can mark a disk without a menu.
    if (report.menuFirstSector != 0) {
        printMenuLines(report, imagePath);
    } else {
        printSingleProgramLines(report, imagePath);
    }
    writeOut(formatText("Sectors 1-%u used, %s\n", report.lastUsedSector,
                        freeSectorsText(report).c_str()));
    if (report.screenFirstSector != 0) {
        // The screen takes eight sectors, hence the 7: one that starts in sector 4 ends in sector
        // 11.
        writeOut(formatText("Loading screen in sectors %u-%u%s%s\n", report.screenFirstSector,
                            report.screenFirstSector + 7,
                            report.spinnerShown ? "" : " (no | in it: no spinner)",
                            report.progressShown ? "" : " (no [   ] in it: no progress bar)"));
    }
    // loaderPage is a page number and gets "00" added, so page 7 shows as $0700; loaderEnd is
    // already a full address.
    writeOut(
        formatText("Loader (%u boot sectors%s) works in $%02X00-$%04X and the stack page "
                   "while loading, everything else is free\n",
                   report.bootSectors, report.highSpeed ? ", high-speed SIO" : "",
                   report.loaderPage, report.loaderEnd));
    // Warnings go to the error output, apart from the report, so redirecting the report does not
    // hide them.
    for (const std::string& warning : report.warnings)
        writeErr("Warning: " + warning + "\n");
}

}  // namespace

// Without a value, the defaults of NoDosOptions apply unchanged.
NoDosOptions parseNoDosItems(const Command& command) {
    NoDosOptions options;
    if (!command.hasValue) return options;
    for (const std::string& item : splitItems(command.value))
        applyItem(options, item);
    return options;
}

void createNoDosImage(CommandLine& commandLine, const Command& command) {
    std::vector<host::Path> xexPaths;
    host::Path menuPath;
    // files and hostFiles run in parallel: the text at an index decides what kind of file it is,
    // and the host path at the same index is what gets used.
    for (std::size_t i = 0; i < command.files.size(); ++i) {
        const host::Path& file = command.hostFiles[i];
        if (!isMenuText(command.files[i])) {
            xexPaths.push_back(file);
        } else if (menuPath.empty()) {
            menuPath = file;
        } else {
            throw AtrError("-x: one menu text file (.txt) only");
        }
    }
    if (xexPaths.empty()) {
        throw AtrError(
            "-x: needs a XEX file, e.g. -x game.xex (or up to 10 files and a menu text)");
    }
    // An image that already has content is refused here, before the builder gets the path.
    if (!commandLine.imageIsMissingOrEmpty()) {
        throw AtrError("file already exists: " + host::displayText(commandLine.imagePath));
    }
    const NoDosOptions options = parseNoDosItems(command);
    printNoDosReport(buildNoDosDisk(xexPaths, menuPath, commandLine.imagePath, options),
                     commandLine.imagePath);
    // The builder was given the path and not commandLine.image, so the image in memory does not
    // stand for the new disk and must not count as loaded.
    commandLine.imageLoaded = false;
}

}  // namespace atr
