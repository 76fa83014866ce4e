#include "app/command_line.h"

#include "fs/factory.h"
#include "platform/console.h"
#include "platform/host_files.h"
#include "platform/host_path.h"
#include "templates/template_catalogue.h"

namespace atr {

void CommandLine::ensureImageOpen(bool createIfMissing) {
    if (imageLoaded) return;
    if (imageIsMissingOrEmpty()) {
        if (!createIfMissing && !host::exists(imagePath)) {
            throw AtrError("file not found: " + host::displayText(imagePath));
        }
        const auto warnings = createFromTemplate(settings.newTemplate, imagePath);
        writeOut(formatText("Created %s from template %s\n", host::displayText(imagePath).c_str(),
                            settings.newTemplate.c_str()));
        for (const std::string& warning : warnings)
            writeErr("Warning: " + warning + "\n");
    }
    if (changesImage && imageLock.lock(imagePath) == host::ImageLock::Result::Busy) {
        throw AtrError("image file is in use by another program");
    }
    // The old engine points into the image, so it goes before the image is replaced.
    fileSystem.reset();
    image = DiskImage();
    image.loadFile(imagePath);
    fileSystem = openFileSystem(image);
    imageLoaded = true;
    for (const std::string& warning : image.loadWarnings)
        writeErr("Warning: " + warning + "\n");
    for (const std::string& warning : fileSystem->openWarnings)
        writeErr("Warning: " + warning + "\n");
}

bool CommandLine::imageIsMissingOrEmpty() const {
    if (!host::exists(imagePath)) return true;
    // Only a regular file is an image: a pipe or a device reads as empty, yet is none.
    const auto size = host::fileSize(imagePath);
    return host::isRegularFile(imagePath) && size && *size == 0;
}

void CommandLine::reportError(const std::string& text) {
    writeErr("Error: " + text + "\n");
    ++errorCount;
}

host::Path programDirectory() {
    return host::splitPath(host::programPath()).parent;
}

}  // namespace atr
