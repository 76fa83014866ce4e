; Test program: reads the file D:DATA.TXT through CIO (IOCB 1) into `contents`, then waits at
; `done`. The results lie at the start: +0 the OPEN status, +1 the GET status, +2/+3 the bytes
; read, +4 the CLOSE status.
        .include "cio.inc"

        .org    $4000
results:
        .res    5, 0
        .res    $4010 - *, 0
start:  ldx     #$10
        buffer  name, 0
        lda     #4                      ; read
        sta     ICAX1,x
        lda     #0
        sta     ICAX2,x
        cio     1, OPEN
        sty     results
        ldx     #$10
        buffer  contents, 1024
        cio     1, GET_BYTES
        sty     results+1
        lda     ICBLL+$10
        sta     results+2
        lda     ICBLH+$10
        sta     results+3
        cio     1, CLOSE
        sty     results+4
done:   jmp     done
name:   .byte   "D:DATA.TXT", $9B
        .res    $4100 - *, 0
contents:
