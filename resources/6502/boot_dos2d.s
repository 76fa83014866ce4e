; Boot sectors of our DOS II/D and Turbo DOS 2.5 templates: the boot is entered through SEC/BCS
; at byte 6, 4 sector buffers on a MEMLO base of $1E00 (drives are not configured here). They
; only say on the screen that the disk boots no DOS.
        .include "boot_layout.inc"

start   = $0700
        .org    start
        boot_header $00, 3, start, $12FB
        sec
        bcs     entry
        .byte   4                       ; +9 sector buffers
        .byte   0                       ; +10 no drive bits
        .byte   0
        .word   $1E00                   ; +12 MEMLO base
        .res    $0731 - *, 0            ; the rest of the configuration area
        .assert entry = $0731, error, "the branch at byte 7 must reach $0731"
entry:  no_dos_boot
        end_of_boot_sectors start, 3
