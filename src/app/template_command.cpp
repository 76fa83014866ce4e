/*
 * Lists the disk templates and creates a new image file from one of them. Creation works on the
 * host file, not on the image in memory, so it ends by clearing the loaded flag that later
 * commands look at.
 */
#include "app/commands.h"
#include "platform/console.h"
#include "templates/template_catalogue.h"

namespace atr {

void printTemplateList(const CommandLine& commandLine) {
    writeOut("Templates for -c=template:\n");
    for (const Template& row : templateCatalogue()) {
        // The mark follows the current settings, so it moves when newTemplate names another row,
        // and no row is marked when none matches.
        const bool isDefault = row.name == commandLine.settings.newTemplate;
        writeOut(formatText("  %-12s %s%s\n", row.name.c_str(), row.description.c_str(),
                            isDefault ? "  (default)" : ""));
    }
}

void createTemplateImage(CommandLine& commandLine, const Command& command) {
    // Runs before anything is written, so an image with contents is never replaced; a missing or
    // empty file passes.
    if (!commandLine.imageIsMissingOrEmpty()) {
        throw AtrError("file already exists: " + host::displayText(commandLine.imagePath));
    }
    const std::vector<std::string> warnings =
        createFromTemplate(command.value, commandLine.imagePath);
    writeOut(formatText("Created %s from template %s\n",
                        host::displayText(commandLine.imagePath).c_str(), command.value.c_str()));
    for (const std::string& warning : warnings)
        writeErr("Warning: " + warning + "\n");
    // Makes the next command read the new file from imagePath instead of relying on an image held
    // earlier; writeAtrCopy, for one, tests this flag.
    commandLine.imageLoaded = false;
}

}  // namespace atr
