#include "nodos/nodos_stream.h"

namespace atr {

namespace {

std::uint8_t low(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
std::uint8_t high(std::uint32_t value) {
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void appendInitSegment(Bytes& stream, std::uint32_t address) {
    stream.insert(stream.end(), {0xE2, 0x02, 0xE3, 0x02, low(address), high(address)});
}

// The file's bytes in order, markers included, with packed segments in their short form.
int appendProgram(Bytes& stream, const XexFile& file, const std::vector<Bytes>* packed) {
    int packedCount = 0;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < file.segments.size(); ++i) {
        const XexSegment& segment = file.segments[i];
        const std::size_t header = segment.dataOffset - 4;
        const bool usePacked = packed != nullptr && i < packed->size() && !(*packed)[i].empty() &&
                               (*packed)[i].size() < segment.length();
        if (!usePacked) continue;
        stream.insert(stream.end(), file.bytes.begin() + copied, file.bytes.begin() + header);
        stream.insert(stream.end(), {0x00, 0x00, low(segment.start), high(segment.start)});
        stream.insert(stream.end(), (*packed)[i].begin(), (*packed)[i].end());
        copied = segment.dataOffset + segment.length();
        ++packedCount;
    }
    stream.insert(stream.end(), file.bytes.begin() + copied, file.bytes.end());
    return packedCount;
}

}  // namespace

Bytes basicOffRoutine() {
    return {
        0xAD, 0xD8, 0xFC,  // $0600 LDA $FCD8    the XL/XE OS has a JMP here
        0xC9, 0x4C,        //       CMP #$4C
        0xD0, 0x35,        //       BNE $063C
        0xA9, 0x01,        //       LDA #1
        0x8D, 0xF8, 0x03,  //       STA $03F8    BASIC stays off after RESET
        0xAD, 0x01, 0xD3,  //       LDA PORTB
        0x09, 0x02,        //       ORA #2       bit 1 set: BASIC ROM off
        0x8D, 0x01, 0xD3,  //       STA PORTB
        0xA5, 0x6A,        //       LDA RAMTOP
        0xC9, 0xA0,        //       CMP #$A0
        0xD0, 0x22,        //       BNE $063C
        0xA9, 0xC0,        //       LDA #$C0
        0x85, 0x6A,        //       STA RAMTOP
        0xA2, 0x00,        //       LDX #0       IOCB 0: the screen editor
        0xA9, 0xFF,        //       LDA #$FF
        0x8D, 0x40, 0x03,  //       STA ICHID    closed
        0xA9, 0x03,        //       LDA #3
        0x8D, 0x42, 0x03,  //       STA ICCOM    OPEN
        0xA9, 0x3D,        //       LDA #<$063D
        0x8D, 0x44, 0x03,  //       STA ICBAL
        0xA9, 0x06,        //       LDA #>$063D
        0x8D, 0x45, 0x03,  //       STA ICBAH
        0xA9, 0x0C,        //       LDA #$0C     read and write
        0x8D, 0x4A, 0x03,  //       STA ICAX1
        0x20, 0x56, 0xE4,  //       JSR CIOV
        0x60,              // $063C RTS
        'E',  ':',         // $063D
    };
}

ProgramStream buildProgramStream(const XexFile& file, const LoaderInfo& loader,
                                 const StreamContents& contents) {
    ProgramStream result;
    Bytes& stream = result.bytes;
    // The RUN vector preset: a program without one starts at its first segment.
    stream = {0xFF, 0xFF, 0xE0, 0x02, 0xE1, 0x02, low(file.firstStart), high(file.firstStart)};
    if (contents.basicOff) {
        const Bytes routine = basicOffRoutine();
        const std::uint32_t last = basicOffRoutineAddress + routine.size() - 1;
        stream.insert(stream.end(), {low(basicOffRoutineAddress), high(basicOffRoutineAddress),
                                     low(last), high(last)});
        stream.insert(stream.end(), routine.begin(), routine.end());
        appendInitSegment(stream, basicOffRoutineAddress);
    }
    if (contents.loading) {
        result.progress = appendLoadingRoutine(stream, loader, *contents.loading);
    }
    result.packedCount = appendProgram(stream, file, contents.packedSegments);
    stream.insert(stream.end(), {0x00, 0x00, 0x00, 0x00});
    return result;
}

}  // namespace atr
