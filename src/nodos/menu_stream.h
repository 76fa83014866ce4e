#pragma once
// The first stream of a menu disk: the RUN vector preset to the menu, BASIC off, the loading
// display, the intro (started through INIT as soon as it has loaded), and the menu program with
// its screen, which the loader runs at the end mark.
#include <cstddef>
#include <optional>

#include "image/bytes.h"
#include "nodos/loader_resource.h"
#include "nodos/loading_display.h"
#include "nodos/nodos_disk.h"

namespace atr {

struct MenuStream {
    Bytes bytes;
    std::size_t menuOffset = 0;  // of the menu program's first byte
    ProgressPatch progress;
};

// `intro` may be nullptr; its packed-segment count is recorded. With `hook` the intro may also
// leave through JMP (DOSVEC). The loader works at `loaderPage`.
MenuStream buildMenuStream(SourceProgram* intro, const Bytes& menu, const LoaderInfo& loader,
                           std::uint32_t loaderPage, const std::optional<LoadingDisplay>& display,
                           bool hook);

// Whether the intro loads where the hook for JMP (DOSVEC) would lie.
bool introLoadsIntoHook(const XexFile& intro);

}  // namespace atr
