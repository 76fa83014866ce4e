#include "nodos/loading_display.h"

#include <string>

#include "fs/atr_error.h"

namespace atr {

namespace {

// OS addresses (Atari OS User's Manual).
constexpr std::uint16_t savmsc = 0x58, rowcrs = 0x54, colcrs = 0x55, crsinh = 0x02F0;
constexpr std::uint16_t iocb0Command = 0x0342, iocb0Buffer = 0x0344, iocb0Length = 0x0348;
constexpr std::uint16_t ddevic = 0x0300, dstats = 0x0303, dbuf = 0x0304, daux1 = 0x030A;
constexpr std::uint16_t ciov = 0xE456, siov = 0xE459;
constexpr std::uint8_t cioPutCharacters = 0x0B;

// The text form: "Loading /" on row 12 from column 15, the bar on row 14 from column 10.
constexpr int textRow = 12, textColumn = 15;
constexpr int textSpinnerPosition = 0x01F7;  // row 12, column 23: the "/"
constexpr int textBarPosition = 570, textBarLength = 20;
constexpr std::uint8_t atasciiEol = 0x9B, atasciiDot = 0x2E, screenCodeDot = 0x0E;
constexpr std::uint32_t pictureSectors = 8;
constexpr std::uint32_t pageSevenStart = 0x0700;
// Screen memory of the screen editor with RAMTOP at $C000 and at $A000 (BASIC on a 400/800).
constexpr std::uint32_t usualScreens[] = {0xBC40, 0x9C40};

// 6502 opcodes.
constexpr std::uint8_t ldaImmediate = 0xA9, ldaZeroPage = 0xA5, staZeroPage = 0x85,
                       staAbsolute = 0x8D, ldaAbsoluteY = 0xB9, staAbsoluteY = 0x99,
                       ldyImmediate = 0xA0, ldxImmediate = 0xA2, adcImmediate = 0x69, clc = 0x18,
                       tax = 0xAA, txa = 0x8A, pha = 0x48, pla = 0x68, jsr = 0x20, rts = 0x60,
                       dey = 0x88, dex = 0xCA, bpl = 0x10, bne = 0xD0, bcc = 0x90,
                       incAbsolute = 0xEE, ldaAbsolute = 0xAD;

std::uint8_t low(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
std::uint8_t high(std::uint32_t value) {
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

class Code {
public:
    Bytes bytes;

    std::size_t size() const { return bytes.size(); }
    void add(std::initializer_list<std::uint8_t> more) {
        // One byte at a time: g++ 12 at -O3 warns falsely about inserting a range here.
        for (std::uint8_t byte : more)
            bytes.push_back(byte);
    }
    void absolute(std::uint8_t opcode, std::uint32_t address) {
        add({opcode, low(address), high(address)});
    }
    void storeImmediate(std::uint8_t value, std::uint32_t address) {
        add({ldaImmediate, value});
        address < 0x100 ? add({staZeroPage, low(address)}) : absolute(staAbsolute, address);
    }
    // SAVMSC + position into the 16-bit address at target (the position at +4 and +11).
    void pointer(std::uint32_t target, int position) {
        add({ldaZeroPage, low(savmsc), clc, adcImmediate, low(position)});
        absolute(staAbsolute, target);
        add({ldaZeroPage, low(savmsc + 1), adcImmediate, high(position)});
        absolute(staAbsolute, target + 1);
    }
    // Accumulator and step (values at +1, +6, +11, +16), zero until the sectors are known.
    void counters(std::uint32_t progressRoutine) {
        for (std::uint32_t offset = 4; offset < 8; ++offset) {
            storeImmediate(0, progressRoutine + offset);
        }
    }
};

void addProgressCode(Code& code, ProgressPatch& patch, const LoaderInfo& loader, int position,
                     int length) {
    if (loader.progressRoutine == 0 || length == 0) return;
    patch.pointerCodeOffset = code.size();
    code.pointer(loader.progressRoutine + 1, position);
    patch.counterCodeOffset = code.size();
    code.counters(loader.progressRoutine);
    patch.barPosition = position;
    patch.barLength = length;
}

Code textForm(const LoaderInfo& loader, const LoadingDisplay& display, ProgressPatch& patch) {
    Code code;
    code.storeImmediate(1, crsinh);
    code.storeImmediate(textRow, rowcrs);
    code.storeImmediate(textColumn, colcrs);
    code.storeImmediate(0, colcrs + 1);
    code.storeImmediate(cioPutCharacters, iocb0Command);
    const std::size_t textLowAt = code.size() + 1;
    code.storeImmediate(0, iocb0Buffer);
    code.storeImmediate(high(loadingRoutineAddress), iocb0Buffer + 1);
    const std::size_t lengthAt = code.size() + 1;
    code.storeImmediate(0, iocb0Length);
    code.storeImmediate(0, iocb0Length + 1);
    code.add({tax, jsr, low(ciov), high(ciov)});
    code.pointer(loader.spinnerOperand, textSpinnerPosition);
    if (display.textProgressBar) {
        addProgressCode(code, patch, loader, textBarPosition, textBarLength);
    }
    code.add({rts});

    std::string text = "Loading /";
    if (patch.barLength != 0) {
        text += std::string(2, static_cast<char>(atasciiEol)) + std::string(7, ' ') + "[";
        patch.textBarOffset = code.size() + text.size();
        text += std::string(textBarLength, ' ') + "]";
    }
    code.bytes[textLowAt] = low(loadingRoutineAddress + code.size());
    code.bytes[lengthAt] = static_cast<std::uint8_t>(text.size());
    code.bytes.insert(code.bytes.end(), text.begin(), text.end());
    return code;
}

Code pictureForm(const LoaderInfo& loader, const LoadingDisplay& display, ProgressPatch& patch) {
    Code code;
    code.add({ldyImmediate, 0x0B});
    const std::size_t dcbLowAt = code.size() + 1;
    code.absolute(ldaAbsoluteY, loadingRoutineAddress);
    code.absolute(staAbsoluteY, ddevic);
    code.add({dey, bpl, 0xF7});
    code.add({ldaZeroPage, low(savmsc)});
    code.absolute(staAbsolute, dbuf);
    code.add({ldaZeroPage, low(savmsc + 1)});
    code.absolute(staAbsolute, dbuf + 1);
    code.add({ldxImmediate, static_cast<std::uint8_t>(pictureSectors)});
    const std::size_t readLoop = code.size();
    code.storeImmediate(0x40, dstats);
    code.add({txa, pha, jsr, low(siov), high(siov), pla, tax});
    code.absolute(incAbsolute, daux1);
    code.absolute(ldaAbsolute, dbuf);
    code.add({clc, adcImmediate, 0x80});
    code.absolute(staAbsolute, dbuf);
    code.add({bcc, 0x03});
    code.absolute(incAbsolute, dbuf + 1);
    code.add({dex, bne, static_cast<std::uint8_t>(readLoop - (code.size() + 3))});
    if (display.spinnerPosition >= 0) code.pointer(loader.spinnerOperand, display.spinnerPosition);
    if (display.barPosition >= 0) {
        addProgressCode(code, patch, loader, display.barPosition, display.barLength);
    }
    code.add({rts});
    code.bytes[dcbLowAt] = low(loadingRoutineAddress + code.size());
    code.add({0x31, 0x01, 0x52, 0x40, 0x00, 0x00, 0x0F, 0x00, 0x80, 0x00,
              low(display.pictureFirstSector), 0x00});
    return code;
}

}  // namespace

ProgressPatch appendLoadingRoutine(Bytes& stream, const LoaderInfo& loader,
                                   const LoadingDisplay& display) {
    ProgressPatch patch;
    const Code code =
        display.picture ? pictureForm(loader, display, patch) : textForm(loader, display, patch);
    const std::uint32_t last = loadingRoutineAddress + code.size() - 1;
    if (last >= pageSevenStart) throw AtrError("internal: the loading INIT does not fit in page 6");
    const std::size_t routineOffset = stream.size() + 4;
    stream.insert(stream.end(),
                  {low(loadingRoutineAddress), high(loadingRoutineAddress), low(last), high(last)});
    stream.insert(stream.end(), code.bytes.begin(), code.bytes.end());
    stream.insert(stream.end(), {0xE2, 0x02, 0xE3, 0x02, low(loadingRoutineAddress),
                                 high(loadingRoutineAddress)});
    if (patch.barLength != 0) {
        patch.pointerCodeOffset += routineOffset;
        patch.counterCodeOffset += routineOffset;
        if (patch.textBarOffset != 0) patch.textBarOffset += routineOffset;
        patch.initEndOffset = stream.size() - 1;
    }
    return patch;
}

const XexSegment* segmentUnderTextSpinnerOrBar(const XexFile& file) {
    for (const XexSegment& segment : file.segments) {
        for (std::uint32_t screen : usualScreens) {
            const std::uint32_t spinner = screen + textSpinnerPosition;
            const std::uint32_t barFirst = screen + textBarPosition;
            const std::uint32_t barLast = barFirst + textBarLength - 1;
            const bool coversSpinner = segment.start <= spinner && segment.end >= spinner;
            const bool coversBar = segment.start <= barLast && segment.end >= barFirst;
            if (coversSpinner || coversBar) return &segment;
        }
    }
    return nullptr;
}

void fillProgressNumbers(Bytes& stream, const ProgressPatch& patch, std::uint32_t firstSector,
                         std::uint32_t lastSector, Bytes* picture) {
    if (patch.barLength == 0) return;
    const std::uint64_t routineSector = firstSector + patch.initEndOffset / 128;
    const std::uint64_t sectorsLeft = routineSector < lastSector ? lastSector - routineSector : 0;
    const std::uint64_t length = static_cast<std::uint64_t>(patch.barLength);
    const std::uint64_t filled = sectorsLeft < length ? length - sectorsLeft : 0;
    const std::uint64_t dots = length - filled;
    std::uint64_t step = 0;
    std::uint64_t accumulator = 0;
    if (dots != 0 && dots < sectorsLeft) {
        step = dots * 65536 / sectorsLeft;
        accumulator = dots * 65536 - step * sectorsLeft;
    } else if (dots != 0) {
        accumulator = sectorsLeft;
        step = 0xFFFF;
    }
    const std::uint32_t start = static_cast<std::uint32_t>(patch.barPosition + filled);
    stream[patch.pointerCodeOffset + 4] = low(start);
    stream[patch.pointerCodeOffset + 11] = high(start);
    stream[patch.counterCodeOffset + 1] = low(static_cast<std::uint32_t>(accumulator));
    stream[patch.counterCodeOffset + 6] = high(static_cast<std::uint32_t>(accumulator));
    stream[patch.counterCodeOffset + 11] = low(static_cast<std::uint32_t>(step));
    stream[patch.counterCodeOffset + 16] = high(static_cast<std::uint32_t>(step));
    for (std::uint64_t i = 0; i < filled; ++i) {
        if (patch.textBarOffset != 0) {
            stream[patch.textBarOffset + i] = atasciiDot;
        } else if (picture != nullptr && patch.barPosition + i < picture->size()) {
            (*picture)[patch.barPosition + i] = screenCodeDot;
        }
    }
}

}  // namespace atr
