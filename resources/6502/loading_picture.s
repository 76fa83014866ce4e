; The loading display in picture form: reads the loading picture, eight sectors of screen codes
; that the builder puts behind the boot sectors, straight into screen memory; with SPINNER and
; PROGRESS_BAR it points the loader's spinner and bar at the places the picture leaves for them.
; The transfer status is not checked: a picture that fails to read only looks wrong.
;
; Assembled with SPINNER and PROGRESS_BAR = 0 or 1 (resources/resources.cmake). The builder
; fills in the picture's first sector and the positions.

.include "loading_display.inc"

PICTURE_SECTORS = 8
SECTOR_BYTES    = 128

        init_routine LOADING_ROUTINE
        ldy #dcb_end - dcb - 1
@copy:  lda dcb,y
        sta DDEVIC,y
        dey
        bpl @copy
        lda SAVMSC                      ; the buffer: screen memory
        sta DBUFLO
        lda SAVMSC+1
        sta DBUFHI
        ldx #PICTURE_SECTORS
@read:  lda #SIO_IN
        sta DSTATS
        txa
        pha
        jsr SIOV
        pla
        tax
        inc DAUX1                       ; the next sector, 128 bytes further on
        lda DBUFLO
        clc
        adc #SECTOR_BYTES
        sta DBUFLO
        bcc @same_page
        inc DBUFHI
@same_page:
        dex
        bne @read
.if SPINNER
        screen_pointer spinner_pointer, PATCHED
.endif
.if PROGRESS_BAR
        progress_code PATCHED
.endif
        rts

dcb:    .byte DISK_DEVICE, 1, SIO_READ, SIO_IN
        .word PATCHED                   ; the buffer, set above
        .byte SIO_TIMEOUT, 0
        .word SECTOR_BYTES
dcb_sector:
        .word PATCHED
dcb_end:
        .assert dcb_end - dcb = DAUX2 + 1 - DDEVIC, error, "device control block"
        end_init_routine MENU_PROGRAM
        loading_parameters
