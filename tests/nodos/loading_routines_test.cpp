/*
 * Checks the loading routines as byte strings, without running them. One test walks over the forms
 * that variants() lists, reads the segment header and the INIT segment of each stream, then
 * follows the offsets in the LoadingRoutine to see that the expected opcodes stand there. The
 * other pins the screen positions and text offsets of the text form and the disk request in the
 * picture form.
 */
#include "nodos/loading_routines.h"

#include <gtest/gtest.h>

#include "image/bytes.h"

namespace atr::test {
namespace {

struct Variant {
    const char* name;
    // A reference, not a copy: the object it names must outlive the list.
    const LoadingRoutine& routine;
    bool spinner;
    bool bar;
};

std::vector<Variant> variants() {
    return {
        {"text", textLoadingRoutine(false), true, false},
        {"text, bar", textLoadingRoutine(true), true, true},
        {"picture", pictureLoadingRoutine(false, false), false, false},
        {"picture, spinner", pictureLoadingRoutine(true, false), true, false},
        {"picture, bar", pictureLoadingRoutine(false, true), false, true},
        {"picture, spinner, bar", pictureLoadingRoutine(true, true), true, true},
    };
}

// The builder writes into the operands of the pointer and counter code at fixed places; the
// assembled code must have its instructions there.
void expectPointerCode(const std::uint8_t* code) {
    // LDA $58, CLC, ADC #: an offset is added to the screen address the OS keeps at $58/$59.
    // Offset 503 ($01F7) has $F7 at +4 and $01 at +11. The second ADC has no CLC before it because
    // it needs the carry of the first.
    EXPECT_EQ(Bytes({code[0], code[1], code[2], code[3]}), (Bytes{0xA5, 0x58, 0x18, 0x69}));
    EXPECT_EQ(code[5], 0x8D);  // STA absolute: the address at +6
    EXPECT_EQ(Bytes({code[8], code[9], code[10]}), (Bytes{0xA5, 0x59, 0x69}));
    EXPECT_EQ(code[12], 0x8D);  // the address + 1 at +13
}

TEST(LoadingRoutines, EveryFormIsOneSegmentInPageSixWithItsInitAndItsPatchPoints) {
    for (const Variant& v : variants()) {
        SCOPED_TRACE(v.name);
        const auto bytes = v.routine.streamBytes;
        ASSERT_GT(bytes.size(), 10u);
        const std::size_t last = bytes[2] | bytes[3] << 8;
        EXPECT_EQ(bytes[0] | bytes[1] << 8, 0x0640);
        EXPECT_LT(last, 0x0700u);
        // The end address is inclusive, hence the + 1: a segment up to $06FF has 192 bytes, which
        // makes a stream of 4 + 192 + 6 = 202.
        EXPECT_EQ(bytes.size(), 4 + (last - 0x0640 + 1) + 6);
        EXPECT_EQ(Bytes(bytes.end() - 6, bytes.end()), (Bytes{0xE2, 0x02, 0xE3, 0x02, 0x40, 0x06}));

        // Offset 0 lies in the segment header, so it is free to mean that the form lacks this
        // part.
        EXPECT_EQ(v.routine.spinnerPointer != 0, v.spinner);
        if (v.spinner) expectPointerCode(&bytes[v.routine.spinnerPointer]);
        EXPECT_EQ(v.routine.barPointer != 0, v.bar);
        EXPECT_EQ(v.routine.barCounters != 0, v.bar);
        if (v.bar) {
            expectPointerCode(&bytes[v.routine.barPointer]);
            for (std::size_t pair = 0; pair < 4; ++pair) {
                // LDA # and STA absolute take 5 bytes together, so the four values lie at +1, +6,
                // +11 and +16.
                EXPECT_EQ(bytes[v.routine.barCounters + pair * 5], 0xA9);
                EXPECT_EQ(bytes[v.routine.barCounters + pair * 5 + 2], 0x8D);
            }
        }
    }
}

TEST(LoadingRoutines, TextFormsSayWhereTheyDrawAndPictureFormsWhereTheSectorGoes) {
    const LoadingRoutine& text = textLoadingRoutine(true);
    EXPECT_EQ(text.spinnerPosition, 12 * 40 + 23);
    EXPECT_EQ(text.barPosition, 14 * 40 + 10);
    EXPECT_EQ(text.barLength, 20);
    EXPECT_EQ(text.pictureSector, 0);
    const auto bytes = text.streamBytes;
    EXPECT_EQ(bytes[text.textBar - 1], '[');
    EXPECT_EQ(std::string(bytes.begin() + text.textBar, bytes.begin() + text.textBar + 21),
              std::string(20, ' ') + "]");
    EXPECT_EQ(textLoadingRoutine(false).textBar, 0);
    EXPECT_EQ(textLoadingRoutine(false).barLength, 0);

    const LoadingRoutine& picture = pictureLoadingRoutine(true, true);
    EXPECT_EQ(picture.barLength, 0);  // the picture gives the places
    EXPECT_EQ(picture.textBar, 0);
    // The sector number closes the 12-byte device control block (device, unit, command, ...).
    const auto dcb = picture.streamBytes.begin() + picture.pictureSector - 10;
    EXPECT_EQ(Bytes(dcb, dcb + 4), (Bytes{0x31, 0x01, 0x52, 0x40}));
    // The sector number is the last word of the routine's segment; only the 6-byte INIT segment
    // follows.
    EXPECT_EQ(picture.pictureSector + 2u, picture.streamBytes.size() - 6);
}

}  // namespace
}  // namespace atr::test
