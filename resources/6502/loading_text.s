; The loading display in text form: "Loading /" in the middle of the screen, the spinner turning
; on its "/", and with PROGRESS_BAR a bar of 20 cells in brackets two rows below, which the
; loader fills with dots.
;
; Assembled with PROGRESS_BAR = 0 or 1 (resources/resources.cmake).

.include "loading_display.inc"

TEXT_ROW     = 12
TEXT_COLUMN  = 15
LEFT_MARGIN  = 2                ; LMARGN after a reset: where a line starts after an end of line
SPINNER_POSITION = TEXT_ROW * SCREEN_COLUMNS + TEXT_COLUMN + (spinner_cell - text)
.if PROGRESS_BAR
BAR_POSITION = (TEXT_ROW + 2) * SCREEN_COLUMNS + LEFT_MARGIN + (text_bar - bar_line)
BAR_LENGTH   = 20
.endif

        init_routine LOADING_ROUTINE
        lda #1
        sta CRSINH                      ; cursor off
        lda #TEXT_ROW
        sta ROWCRS
        lda #TEXT_COLUMN
        sta COLCRS
        lda #0
        sta COLCRS+1
        lda #CIO_PUT_CHARACTERS
        sta ICCOM
        lda #<text
        sta ICBAL
        lda #>text
        sta ICBAH
        lda #text_end - text
        sta ICBLL
        lda #0
        sta ICBLH
        tax                             ; IOCB 0: the screen editor
        jsr CIOV
        screen_pointer spinner_pointer, SPINNER_POSITION
.if PROGRESS_BAR
        progress_code BAR_POSITION
.endif
        rts

text:   .byte "Loading "
spinner_cell:
        .byte "/"
.if PROGRESS_BAR
        .byte ATASCII_EOL, ATASCII_EOL
bar_line:
        .byte "       ["
text_bar:                               ; the builder puts the dots drawn in advance here
        .res BAR_LENGTH, ' '
        .byte "]"
.endif
text_end:
        end_init_routine MENU_PROGRAM
        loading_parameters
