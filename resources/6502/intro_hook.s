; The intro hook: lets an intro on a menu disk return with JMP (DOSVEC), as programs leave for
; DOS, besides RTS. Installed as an INIT routine before the intro loads, it points DOSVEC at a
; way back into the loader; a second INIT segment behind the intro (its address is in the
; parameter block) puts DOSVEC back.
;
; The builder fills in the loader's stack pointer and its check-and-continue address.

.include "atari.inc"
.include "init_routine.inc"

PATCHED = 0
INTRO_HOOK_PARAMETER_BYTES = 9

        init_routine INTRO_HOOK
        lda DOSVEC
        sta saved
        lda DOSVEC+1
        sta saved+1
        lda #<back
        sta DOSVEC
        lda #>back
        sta DOSVEC+1
        rts
; JMP (DOSVEC) comes here, with any stack: continue loading the menu stream.
back:   ldx #PATCHED
stack_operand = * - 1
        txs
        jmp a:PATCHED
reentry_operand = * - 2
restore:
        lda saved
        sta DOSVEC
        lda saved+1
        sta DOSVEC+1
        rts
saved:  .word 0
        end_init_routine INTRO_HOOK_END + 1

; The parameter block: the number of stream bytes in front of it, the offsets of the two operands
; in the stream bytes, then the INIT segment that restores DOSVEC after the intro.
parameters:
        .byte init_segment_end - init_stream_start
        .byte stream_offset(stack_operand)
        .byte stream_offset(reentry_operand)
        .word INITAD, INITAD + 1, restore
        .assert * - parameters = INTRO_HOOK_PARAMETER_BYTES, error, "parameter block"
        .assert init_routine_end - 1 = INTRO_HOOK_END, error, "the hook lies at $0680-$06A5"
