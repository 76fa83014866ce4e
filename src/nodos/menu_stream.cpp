/*
 * Puts together the segments the loader reads before a program is chosen, in the order in which
 * they must take effect. The result carries the menu's offset and the progress patch along with
 * the bytes, because values that depend on the disk's layout are written into the finished stream
 * later.
 */
#include "nodos/menu_stream.h"

#include "nodos/menu_program.h"
#include "nodos/nodos_stream.h"

namespace atr {

namespace {

// The segment behind the intro sets RUN to the menu and INIT to the intro, so the loader calls
// the intro at once and runs the menu at the end mark.
void appendIntro(Bytes& stream, SourceProgram& intro, const LoaderInfo& loader, bool hook) {
    // The hook must be in memory before the INIT vector below starts the intro.
    if (hook) {
        const Bytes segments = introHookSegments(loader);
        stream.insert(stream.end(), segments.begin(), segments.end());
    }
    intro.record.packedCount = appendProgramBytes(stream, intro.file, packedSegmentsOf(intro));
    const std::uint32_t run = intro.record.runAddress;
    // One segment, $02E0-$02E3, covers both vectors; RUN is set again in case the intro's own
    // bytes changed it.
    stream.insert(stream.end(), {0xE0, 0x02, 0xE3, 0x02, lowByte(menuAddress),
                                 highByte(menuAddress), lowByte(run), highByte(run)});
    if (hook) {
        const Bytes restore = introHookRestoreSegment();
        stream.insert(stream.end(), restore.begin(), restore.end());
    }
}

}  // namespace

MenuStream buildMenuStream(SourceProgram* intro, const Bytes& menu, const LoaderInfo& loader,
                           std::uint32_t loaderPage, const std::optional<LoadingDisplay>& display,
                           bool hook) {
    MenuStream stream;
    Bytes& bytes = stream.bytes;
    appendRunPreset(bytes, menuAddress);
    appendBasicOff(bytes, loaderArea(loader, loaderPage));
    if (display) stream.progress = appendLoadingRoutine(bytes, loader, *display);
    if (intro != nullptr) appendIntro(bytes, *intro, loader, hook);
    // The end address is inclusive: 1000 bytes at $0700 end at $0AE7.
    const std::uint32_t menuEnd = menuAddress + static_cast<std::uint32_t>(menu.size()) - 1;
    bytes.insert(bytes.end(), {0xFF, 0xFF, lowByte(menuAddress), highByte(menuAddress),
                               lowByte(menuEnd), highByte(menuEnd)});
    // Taken behind the six header bytes; the menu is stored unpacked, so fillMenuProgram can write
    // to its block in place.
    stream.menuOffset = bytes.size();
    bytes.insert(bytes.end(), menu.begin(), menu.end());
    appendEndMark(bytes);
    return stream;
}

bool introLoadsIntoHook(const XexFile& intro) {
    const AddressRange hook = introHookRange();
    for (const XexSegment& segment : intro.segments) {
        // Both ranges include their last address, so one shared byte counts as an overlap.
        if (segment.start <= hook.last && segment.end >= hook.first) return true;
    }
    return false;
}

}  // namespace atr
