#pragma once
// NoDOS disks with a menu of up to ten programs and an optional intro: the menu stream (BASIC
// off, the loading display, the intro, the menu program with its screen) followed by one stream
// per program, which the menu hands to the loader when its key is pressed.
#include <filesystem>
#include <optional>
#include <vector>

#include "nodos/loader_resource.h"
#include "nodos/loading_picture.h"
#include "nodos/nodos_builder.h"
#include "nodos/nodos_disk.h"

namespace atr {

// `files` in command-line order, the intro first when `options.intro`; `report` holds what the
// builder found before (the picture's sector and warnings).
NoDosReport buildMenuDisk(std::vector<SourceProgram>& files, const std::filesystem::path& menuPath,
                          const std::filesystem::path& imagePath, const LoaderInfo& loader,
                          const NoDosOptions& options, std::optional<LoadingPicture>& picture,
                          NoDosReport report);

}  // namespace atr
