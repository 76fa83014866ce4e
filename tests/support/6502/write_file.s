; Test program: writes LENGTH bytes (byte k: k * 7 + 3, mod 256) to D:OUT.DAT through CIO
; (IOCB 2), then waits at `done`. The results lie at the start: +0 the OPEN status, +1 the PUT
; status, +2 the CLOSE status.
        .include "cio.inc"

        .org    $4000
results:
        .res    3, 0
        .res    $4010 - *, 0
start:  ldy     #0                      ; the bytes to write
        lda     #3
        sta     $80
        lda     #<contents
        sta     $82
        lda     #>contents
        sta     $83
        ldx     #>LENGTH + 1
@fill:  lda     $80
        sta     ($82),y
        clc
        adc     #7
        sta     $80
        iny
        bne     @fill
        inc     $83
        dex
        bne     @fill
        ldx     #$20
        buffer  name, 0
        lda     #8                      ; write
        sta     ICAX1,x
        lda     #0
        sta     ICAX2,x
        cio     2, OPEN
        sty     results
        ldx     #$20
        buffer  contents, LENGTH
        cio     2, PUT_BYTES
        sty     results+1
        cio     2, CLOSE
        sty     results+2
done:   jmp     done
name:   .byte   "D:OUT.DAT", $9B
        .res    $4100 - *, 0
contents:
