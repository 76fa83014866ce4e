; Boot sectors of our TOP-DOS 1.1 template: flags $C0, entry at $0724 after a longer
; configuration area, 3 sector buffers on a MEMLO base of $1A7C. TOP-DOS starts from code in its
; own boot sectors, which ours are not, so they only say on the screen that the disk boots no DOS.
        .include "boot_layout.inc"

start   = $0700
        .org    start
        boot_header $C0, 3, start, $1540
        jmp     entry
        .byte   3                       ; +9 sector buffers
        .byte   0                       ; +10 no drive bits
        .byte   0
        .word   $1A7C                   ; +12 MEMLO base
        .res    $0724 - *, 0            ; the rest of the configuration area
entry:  no_dos_boot start + DOSSYS_FLAG_OFFSET
        end_of_boot_sectors start, 3
