#pragma once
// The catalogue of templates for new images: 68 empty disks made by the engines' formatters and
// the NoDOS entry, in the order of the listing and of the setup dialog.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fs/dos2/dos2_variant.h"
#include "templates/boot_code.h"

namespace atr {

// The file system of a template's disk. A SpartaDOS volume may hold one empty directory in its
// root (BW-DOS keeps its DOS file in "DOS"); the NoDOS row has no disk of its own, since its
// disks are made from XEX files.
struct SpartaVolume {
    std::string_view rootDirectory;  // empty: none
};
struct DosXeVolume {};
struct NoDosDisk {};
using TemplateFileSystem = std::variant<NoDosDisk, Dos2Variant, SpartaVolume, DosXeVolume>;

struct Template {
    std::string name;         // typed after -c= and stored in the settings file
    std::string description;  // one line of the listing and the dialog
    std::uint32_t sectorCount;
    std::uint16_t sectorSize;
    TemplateFileSystem fileSystem;
    BootCode boot;  // our boot sectors for the DOS family
    // In-image paths of the DOS files, separated by ";": those the disk lacks are named in a
    // warning. "*": the disk is complete as it is.
    std::string keepList;
    BootDosOptions bootDos{};  // BootCode::BootDos: what our boot DOS gives programs
};

// The rows in catalogue order; built once on first use.
const std::vector<Template>& templateCatalogue();

// The first row whose name equals `name` ignoring letter case; nullptr when none does.
const Template* findTemplate(const std::string& name);

// Writes a new image made from the named template to imagePath; nothing is written when a step
// fails. Returns the warnings for the user (printed by the caller after its success line).
std::vector<std::string> createFromTemplate(const std::string& templateName,
                                            const std::filesystem::path& imagePath);

}  // namespace atr
