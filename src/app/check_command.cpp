// -check and -fix: the consistency check of the loaded image through its engine, and the repair
// of what can be repaired without guessing at user data (the free map and its counters).
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/json_document.h"
#include "platform/console.h"

namespace atr {

namespace {

std::string countText(std::size_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// A run with problems ends with exit code 1, though each was printed as a finding, not an error.
void countProblems(CommandLine& commandLine, const std::vector<Finding>& findings) {
    if (!findings.empty()) ++commandLine.errorCount;
}

}  // namespace

void checkImage(CommandLine& commandLine) {
    const std::vector<Finding> findings = commandLine.fileSystem->checkConsistency();
    countProblems(commandLine, findings);
    if (commandLine.jsonOutput) {
        Json document = diskDocument(commandLine, "-check");
        document["findings"] = findingsJson(findings);
        writeOut(documentText(document));
        return;
    }
    for (const Finding& finding : findings)
        writeOut(finding.message + "\n");
    writeOut(findings.empty() ? std::string("no problems found\n")
                              : countText(findings.size(), "problem") + " found\n");
}

void fixImage(CommandLine& commandLine) {
    FileSystem& fs = *commandLine.fileSystem;
    const std::vector<std::string> repairs = fs.repairFreeMap();
    for (const std::string& repair : repairs)
        writeOut("fixed: " + repair + "\n");
    if (!repairs.empty()) commandLine.modified = true;
    const std::vector<Finding> left = fs.checkConsistency();
    countProblems(commandLine, left);
    for (const Finding& finding : left)
        writeOut("left: " + finding.message + "\n");
    writeOut(countText(repairs.size(), "repair") + ", " + countText(left.size(), "problem") +
             " left\n");
}

}  // namespace atr
