/*
 * Appends the loading routine to a stream and fills its addresses and numbers into the 6502 code.
 * The work has two stages, because the speed of the progress bar depends on sectors that are not
 * known when the routine is added. appendLoadingRoutine writes the addresses and returns a
 * ProgressPatch with the offsets it used; fillProgressNumbers takes that patch once the stream has
 * its first and last sector. The offsets count from the start of the stream, so nothing may be
 * inserted before the routine between the two calls.
 */
#include "nodos/loading_display.h"

#include "nodos/loading_routines.h"

namespace atr {

namespace {

// Pointer code (resources/6502/loading_display.inc): LDA SAVMSC; CLC; ADC #<position;
// STA address; LDA SAVMSC+1; ADC #>position; STA address+1.
constexpr std::size_t pointerPositionLow = 4, pointerAddress = 6, pointerPositionHigh = 11,
                      pointerAddressPlusOne = 13;
// Counter code: LDA #value; STA address for the accumulator's and the step's low and high byte.
constexpr std::size_t counterPairBytes = 5, counterValue = 1, counterAddress = 3;
// The loader's progress store routine: STA screen address; then the accumulator and the step.
constexpr std::uint32_t progressScreenAddress = 1, progressAccumulator = 4;

constexpr std::uint8_t atasciiDot = 0x2E, screenCodeDot = 0x0E;
// Screen memory of the screen editor with RAMTOP at $C000 and at $A000 (BASIC on a 400/800).
constexpr std::uint32_t usualScreens[] = {0xBC40, 0x9C40};

std::uint8_t low(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
std::uint8_t high(std::uint32_t value) {
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Stores the low byte first, as the 6502 expects; both bytes must already exist.
void putWord(Bytes& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = low(value);
    bytes[at + 1] = high(value);
}

// The position is split over the two ADC operands: 500 is $01F4, so $F4 goes to offset 4 and $01
// to offset 11. The two STA operands get the address and the address plus one.
void fillPointer(Bytes& stream, std::size_t at, std::uint32_t address, std::uint32_t position) {
    stream[at + pointerPositionLow] = low(position);
    stream[at + pointerPositionHigh] = high(position);
    putWord(stream, at + pointerAddress, address);
    putWord(stream, at + pointerAddressPlusOne, address + 1);
}

// Values of the counter code: accumulator low and high byte, step low and high byte.
void fillCounters(Bytes& stream, std::size_t at, std::uint32_t accumulator, std::uint32_t step) {
    const std::uint8_t values[] = {low(accumulator), high(accumulator), low(step), high(step)};
    // The four LDA/STA pairs are 5 bytes apart, so the values land at offsets 1, 6, 11 and 16 of
    // the counter code.
    for (std::size_t pair = 0; pair < 4; ++pair)
        stream[at + pair * counterPairBytes + counterValue] = values[pair];
}

void fillCounterAddresses(Bytes& stream, std::size_t at, std::uint32_t progressRoutine) {
    // The STA operands at offsets 3, 8, 13 and 18 get four consecutive addresses, starting 4 bytes
    // into the loader's progress routine, in the same order as the values in fillCounters.
    for (std::uint32_t pair = 0; pair < 4; ++pair) {
        putWord(stream, at + pair * counterPairBytes + counterAddress,
                progressRoutine + progressAccumulator + pair);
    }
}

// A loader without a progress routine rules the bar out, whatever the display asks for. The
// picture form also needs a bar that was found in the picture.
bool wantsProgressBar(const LoaderInfo& loader, const LoadingDisplay& display) {
    if (loader.progressRoutine == 0) return false;
    if (!display.picture) return display.textProgressBar;
    return display.barPosition >= 0 && display.barLength != 0;
}

const LoadingRoutine& chooseRoutine(const LoaderInfo& loader, const LoadingDisplay& display) {
    const bool bar = wantsProgressBar(loader, display);
    return display.picture ? pictureLoadingRoutine(display.spinnerPosition >= 0, bar)
                           : textLoadingRoutine(bar);
}

}  // namespace

ProgressPatch appendLoadingRoutine(Bytes& stream, const LoaderInfo& loader,
                                   const LoadingDisplay& display) {
    const LoadingRoutine& routine = chooseRoutine(loader, display);
    // Taken before the insert, because the routine's offsets count from its own first byte.
    const std::size_t base = stream.size();
    stream.insert(stream.end(), routine.streamBytes.begin(), routine.streamBytes.end());
    if (routine.pictureSector != 0) {
        putWord(stream, base + routine.pictureSector, display.pictureFirstSector);
    }
    if (routine.spinnerPointer != 0) {
        const int position = display.picture ? display.spinnerPosition : routine.spinnerPosition;
        fillPointer(stream, base + routine.spinnerPointer, loader.spinnerOperand,
                    static_cast<std::uint32_t>(position));
    }
    ProgressPatch patch;
    // The returned patch has barLength 0, which makes fillProgressNumbers leave the stream alone.
    if (routine.barPointer == 0) return patch;
    patch.barPosition = display.picture ? display.barPosition : routine.barPosition;
    patch.barLength = display.picture ? display.barLength : routine.barLength;
    patch.pointerCodeOffset = base + routine.barPointer;
    patch.counterCodeOffset = base + routine.barCounters;
    patch.textBarOffset = routine.textBar != 0 ? base + routine.textBar : 0;
    // Valid only while the routine is the last thing in the stream, so it is taken here, before
    // the caller appends more.
    patch.initEndOffset = stream.size() - 1;
    fillPointer(stream, patch.pointerCodeOffset, loader.progressRoutine + progressScreenAddress,
                static_cast<std::uint32_t>(patch.barPosition));
    fillCounterAddresses(stream, patch.counterCodeOffset, loader.progressRoutine);
    return patch;
}

// Uses the variant with the bar, so the bar's cells are included whichever loader is in use.
DisplayCells textDisplayCells() {
    const LoadingRoutine& text = textLoadingRoutine(true);
    return {text.spinnerPosition, text.barPosition, text.barLength};
}

const XexSegment* segmentUnderDisplayCells(const XexFile& file, const DisplayCells& cells) {
    for (const XexSegment& segment : file.segments) {
        for (std::uint32_t screen : usualScreens) {
            auto covers = [&segment, screen](int position, int length) {
                if (position < 0 || length <= 0) return false;
                const std::uint32_t first = screen + static_cast<std::uint32_t>(position);
                const std::uint32_t last = first + static_cast<std::uint32_t>(length) - 1;
                // Both ranges are inclusive, so sharing a single address already counts as an
                // overlap.
                return segment.start <= last && segment.end >= first;
            };
            if (covers(cells.spinnerPosition, 1) || covers(cells.barPosition, cells.barLength)) {
                return &segment;
            }
        }
    }
    return nullptr;
}

void fillProgressNumbers(Bytes& stream, const ProgressPatch& patch, std::uint32_t firstSector,
                         std::uint32_t lastSector, Bytes* picture) {
    if (patch.barLength == 0) return;
    // The bar can only advance after the routine has run, so counting starts at the sector that
    // holds the last INIT byte. With firstSector 10 and offset 300 that is sector 12.
    const std::uint64_t routineSector = firstSector + patch.initEndOffset / 128;
    const std::uint64_t sectorsLeft = routineSector < lastSector ? lastSector - routineSector : 0;
    const std::uint64_t length = static_cast<std::uint64_t>(patch.barLength);
    // With fewer sectors left than cells, the surplus cells are drawn in advance: 20 cells and 12
    // sectors leave 8 filled and 12 to draw. With no sector left the whole bar is filled, and step
    // and accumulator stay 0.
    const std::uint64_t filled = sectorsLeft < length ? length - sectorsLeft : 0;
    const std::uint64_t dots = length - filled;
    std::uint64_t step = 0;
    std::uint64_t accumulator = 0;
    if (dots != 0 && dots < sectorsLeft) {
        // The step is a 16-bit fraction of a cell per sector, and the remainder lost in the
        // division goes into the accumulator. For 20 dots in 300 sectors the step is 4369 and the
        // accumulator 20, so 300 additions reach exactly 20 * 65536.
        step = dots * 65536 / sectorsLeft;
        accumulator = dots * 65536 - step * sectorsLeft;
    } else if (dots != 0) {
        // One dot per sector would need a step of 65536, which does not fit in 16 bits. Starting
        // at sectorsLeft makes up for the missing 1 of each addition: 12 + 12 * 65535 is 12 *
        // 65536.
        accumulator = sectorsLeft;
        step = 0xFFFF;
    }
    // Moves the start past the cells drawn in advance, replacing the position appendLoadingRoutine
    // wrote.
    const std::uint32_t start = static_cast<std::uint32_t>(patch.barPosition + filled);
    stream[patch.pointerCodeOffset + pointerPositionLow] = low(start);
    stream[patch.pointerCodeOffset + pointerPositionHigh] = high(start);
    fillCounters(stream, patch.counterCodeOffset, static_cast<std::uint32_t>(accumulator),
                 static_cast<std::uint32_t>(step));
    for (std::uint64_t i = 0; i < filled; ++i) {
        if (patch.textBarOffset != 0) {
            stream[patch.textBarOffset + i] = atasciiDot;
        } else if (picture != nullptr && patch.barPosition + i < picture->size()) {
            (*picture)[patch.barPosition + i] = screenCodeDot;
        }
    }
}

}  // namespace atr
