; The INIT routine in front of every program, the first one the loader calls.
;
; While the loader works, MEMLO must not point into it: INIT routines of runtime libraries put
; code and data at MEMLO, which the loader's check would find in its boot image and read over.
; When MEMLO lies in the loader's area, it is raised to the first byte behind it; the loader
; lowers it again before RUN unless an INIT routine took memory from there.
;
; Then BASIC: where RAM stops at BASIC ($A000), the routine switches the BASIC ROM off as holding
; OPTION at power-on would (PORTB bit 1, only that bit) and looks whether RAM appeared there. Only
; then does it raise RAMTOP to $C000 and open the screen editor again, which moves the screen to
; the top of the freed memory. Whether the machine can switch is found out by trying, not from the
; operating system's bytes: XL/XE operating systems differ there. A 400/800 (whose PORTB bits are
; joystick inputs) or a cartridge keeps its ROM, and PORTB is put back as it was.
;
; The builder fills in the loader's area from the parameter block behind the stream bytes.
;
; The routine has run before the loading display is loaded at $0640, so it may reach into that.

.include "atari.inc"
.include "init_routine.inc"
.include "screen_editor.inc"

PATCHED    = 0
BASIC_ROM  = $A000              ; the BASIC ROM, $A000-$BFFF, where RAM is without it
BASIC_OFF_PARAMETER_BYTES = 2

        init_routine BASIC_OFF_ROUTINE
        lda MEMLO+1
        cmp loader_page
        bcc basic                       ; MEMLO below the loader
        lda MEMLO
        cmp loader_behind
        lda MEMLO+1
        sbc loader_behind+1
        bcs basic                       ; MEMLO behind it
        lda loader_behind
        sta MEMLO
        lda loader_behind+1
        sta MEMLO+1
basic:  lda RAMTOP
        cmp #>BASIC_ROM
        bne done                        ; RAM does not stop at BASIC
        lda PORTB
        tax
        ora #PORTB_BASIC_OFF
        sta PORTB
        ldy BASIC_ROM                   ; RAM now? A ROM keeps its byte
        tya
        eor #$FF
        sta BASIC_ROM
        cmp BASIC_ROM
        sty BASIC_ROM
        bne keep_rom
        lda #1
        sta BASICF                      ; BASIC stays off after RESET
        lda #>(BASIC_ROM + $2000)
        sta RAMTOP
        lda #IOCB_FREE                  ; IOCB 0: the screen editor
        sta ICHID
        open_screen_editor editor
done:   rts
keep_rom:
        stx PORTB
        rts
editor: .byte "E:", ATASCII_EOL
loader_page:                            ; the first page of the loader's area
        .byte PATCHED
loader_behind:                          ; the first address behind its area
        .word PATCHED
        end_init_routine MENU_PROGRAM

; The parameter block: the number of stream bytes in front of it and the offset of the loader's
; area (page, then the address behind it) in them.
parameters:
        .byte init_segment_end - init_stream_start
        .byte stream_offset(loader_page)
        .assert * - parameters = BASIC_OFF_PARAMETER_BYTES, error, "parameter block"
