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
// Notes do not count.
void countProblems(CommandLine& commandLine, const std::vector<Finding>& findings) {
    if (problemCount(findings) > 0) ++commandLine.errorCount;
}

// The problems, each after `problemPrefix`, then the notes.
void writeFindings(const std::vector<Finding>& findings, const std::string& problemPrefix) {
    for (const Finding& finding : findings) {
        if (!finding.note) writeOut(problemPrefix + finding.message + "\n");
    }
    for (const Finding& finding : findings) {
        if (finding.note) writeOut("note: " + finding.message + "\n");
    }
}

std::string notesText(const std::vector<Finding>& findings) {
    const std::size_t notes = findings.size() - problemCount(findings);
    return notes == 0 ? "" : ", " + countText(notes, "note");
}

// The image's own findings, then the file system's.
std::vector<Finding> findingsOf(const CommandLine& commandLine) {
    std::vector<Finding> findings = imageFindings(commandLine.image);
    const std::vector<Finding> fs = commandLine.fileSystem->checkConsistency();
    findings.insert(findings.end(), fs.begin(), fs.end());
    return findings;
}

}  // namespace

void checkImage(CommandLine& commandLine) {
    const std::vector<Finding> findings = findingsOf(commandLine);
    countProblems(commandLine, findings);
    if (commandLine.jsonOutput) {
        Json document = diskDocument(commandLine, "-check");
        document["findings"] = findingsJson(findings);
        writeOut(documentText(document));
        return;
    }
    writeFindings(findings, "");
    const std::size_t problems = problemCount(findings);
    writeOut((problems == 0 ? std::string("no problems found")
                            : countText(problems, "problem") + " found") +
             notesText(findings) + "\n");
}

void fixImage(CommandLine& commandLine) {
    FileSystem& fs = *commandLine.fileSystem;
    const std::vector<std::string> repairs = fs.repair();
    for (const std::string& repair : repairs)
        writeOut("fixed: " + repair + "\n");
    if (!repairs.empty()) commandLine.modified = true;
    const std::vector<Finding> left = findingsOf(commandLine);
    countProblems(commandLine, left);
    writeFindings(left, "left: ");
    writeOut(countText(repairs.size(), "repair") + ", " + countText(problemCount(left), "problem") +
             " left" + notesText(left) + "\n");
}

}  // namespace atr
