; The INIT routine in front of every program: on an XL/XE machine it turns BASIC off, as holding
; OPTION at power-on would, so that programs which need the memory from $A000 get it. When RAMTOP
; still stops at BASIC, it is raised to $C000 and the screen editor is opened again, which moves
; the screen to the top of the freed memory.

.include "atari.inc"
.include "init_routine.inc"
.include "screen_editor.inc"

XL_OS_MARK = $FCD8              ; the XL/XE OS has a JMP here, the 400/800 OS does not
JMP_OPCODE = $4C
BASIC_ROM  = $A000              ; the BASIC ROM, $A000-$BFFF, where RAM is without it

        init_routine BASIC_OFF_ROUTINE
        lda XL_OS_MARK
        cmp #JMP_OPCODE
        bne done
        lda #1
        sta BASICF                      ; BASIC stays off after RESET
        lda PORTB
        ora #PORTB_BASIC_OFF
        sta PORTB
        lda RAMTOP
        cmp #>BASIC_ROM
        bne done                        ; the OS did not stop RAM at BASIC
        lda #>(BASIC_ROM + $2000)
        sta RAMTOP
        lda #IOCB_FREE                  ; IOCB 0: the screen editor
        sta ICHID
        open_screen_editor editor
done:   rts
editor: .byte "E:"
        end_init_routine LOADING_ROUTINE
