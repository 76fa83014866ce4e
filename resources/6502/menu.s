; The menu of a NoDOS menu disk. The menu stream loads it at $0700 with its screen appended and
; runs it at the end mark; it shows the screen, waits for a key 1-9 or 0 whose program exists and
; hands that program's first sector to the loader, which loads it like the first stream.
;
; The builder fills in the parameter block at the start; it knows the loader only through it, so
; the menu works with every loader. The disk reader finds the menu by the block (MENU, the count,
; the sector table and the names).

.include "atari.inc"
.include "init_routine.inc"
.include "screen_editor.inc"

PATCHED      = 0                ; filled in by the builder
MAX_PROGRAMS = 10               ; keys 1-9 and 0
NAME_BYTES   = 12               ; an 8.3 name, 0-filled
SCREEN_BYTES = 960              ; 24 rows of 40 screen codes, appended by the builder
SCREEN_BLOCK = 240              ; the screen is copied in four blocks of this size
KEY_CODE_BITS = $3F             ; the key without SHIFT and CONTROL
NO_KEY       = $FF
NMI_VBI_ONLY = $40
NORMAL_VIDEO = 2

pointer = USER_ZP               ; 2 bytes
source  = USER_ZP + 2           ; 2 bytes

        .org MENU_PROGRAM
menu:   jmp start
        .byte "MENU"
loader_entry:                   ; +7 the loader's entry that loads a stream from `sector`
        .word PATCHED
sector_variable:                ; +9 the loader's current sector; its buffer index follows
        .word PATCHED
stack_pointer:                  ; +11 the loader's stack pointer
        .byte PATCHED
program_count:                  ; +12 1-10
        .byte PATCHED
first_sector_low:               ; +13 the first sector of each program's stream
        .res MAX_PROGRAMS, PATCHED
first_sector_high:              ; +23
        .res MAX_PROGRAMS, PATCHED
names:                          ; +33 for the disk reader only
        .res MAX_PROGRAMS * NAME_BYTES, 0
; Where the loader draws the spinner and the progress bar (0: it does not). The menu parks them
; before a program loads: the display set up for the menu stream is gone by then.
spinner_operand:                ; +153 the spinner store's 16-bit operand
        .word PATCHED
progress_routine:               ; +155 the progress store routine (operand at +1, step at +6)
        .word PATCHED

        .assert loader_entry - menu = 7, error, "parameter block: loader entry"
        .assert program_count - menu = 12, error, "parameter block: count"
        .assert first_sector_low - menu = 13, error, "parameter block: sectors"
        .assert first_sector_high - menu = 23, error, "parameter block: sectors"
        .assert names - menu = 33, error, "parameter block: names"
        .assert spinner_operand - menu = 153, error, "parameter block: display"

start:  lda #NMI_VBI_ONLY
        sta NMIEN
        ldx #colours_end - colours - 1
@colour:
        lda colours,x
        sta COLOR0,x
        dex
        bpl @colour
        lda #>CHARACTER_ROM
        sta CHBAS
        lda #NORMAL_VIDEO
        sta CHACT
        ldx #0                          ; IOCB 0: the screen editor, opened anew
        lda #CIO_CLOSE
        sta ICCOM
        jsr CIOV
        open_screen_editor editor
        lda #1
        sta CRSINH                      ; cursor off
        jsr clear_screen
        jsr show_screen

wait_key:
        lda #NO_KEY
        sta CH
@wait:  lda CH
        cmp #NO_KEY
        beq @wait
        and #KEY_CODE_BITS
        ldx #MAX_PROGRAMS - 1
@find:  cmp key_codes,x
        beq @found
        dex
        bpl @find
        bmi wait_key                    ; not a digit
@found: cpx program_count
        bcs wait_key                    ; no program on this key

        lda #NO_KEY
        sta CH
        txa
        pha
        jsr clear_screen
        jsr park_display
        pla
        tax
        lda sector_variable
        sta pointer
        lda sector_variable+1
        sta pointer+1
        ldy #0
        lda first_sector_low,x
        sta (pointer),y
        iny
        lda first_sector_high,x
        sta (pointer),y
        iny
        lda #0                          ; buffer index 0: the loader reads the sector anew
        sta (pointer),y
        ldx stack_pointer
        txs
        jmp (loader_entry)

; The character ATASCII_CLEAR through IOCB 0.
clear_screen:
        ldx #0
        lda #CIO_PUT_CHARACTERS
        sta ICCOM
        stx ICBLL
        stx ICBLH
        lda #ATASCII_CLEAR
        jmp CIOV

; Copies the screen codes behind the program to screen memory.
show_screen:
        lda SAVMSC
        sta pointer
        lda SAVMSC+1
        sta pointer+1
        lda #<screen
        sta source
        lda #>screen
        sta source+1
        ldx #SCREEN_BYTES / SCREEN_BLOCK
@block: ldy #0
@copy:  lda (source),y
        sta (pointer),y
        iny
        cpy #SCREEN_BLOCK
        bne @copy
        lda source
        clc
        adc #SCREEN_BLOCK
        sta source
        bcc @source_done
        inc source+1
@source_done:
        lda pointer
        clc
        adc #SCREEN_BLOCK
        sta pointer
        bcc @pointer_done
        inc pointer+1
@pointer_done:
        dex
        bne @block
        rts

; Points the spinner and the progress bar at a byte that SIO does not use and stops the bar, until
; the next stream's loading display points them at its own screen.
park_display:
        lda spinner_operand+1
        beq @no_spinner
        sta pointer+1
        lda spinner_operand
        sta pointer
        ldy #0
        jsr park
@no_spinner:
        lda progress_routine+1
        beq @no_bar
        sta pointer+1
        lda progress_routine
        sta pointer
        ldy #PROGRESS_OPERAND
        jsr park
        lda #0
        ldy #PROGRESS_STEP + 1
        sta (pointer),y
        dey
        sta (pointer),y
@no_bar:
        rts

PROGRESS_OPERAND = 1            ; in the loader's progress store routine
PROGRESS_STEP    = 6

; DUNUSE into the word at pointer + Y.
park:   lda #<DUNUSE
        sta (pointer),y
        iny
        lda #>DUNUSE
        sta (pointer),y
        rts

colours:
        .byte $28, $CA, $94, $46, $00   ; COLOR0-COLOR4
colours_end:
key_codes:                              ; keyboard codes of 1, 2, ..., 9, 0
        .byte $1F, $1E, $1A, $18, $1D, $1B, $33, $35, $30, $32
editor: .byte "E:", ATASCII_EOL

screen:                                 ; the builder appends the 960 screen codes here
