; Boot sector of our Atari DOS 1 template: one boot sector, 3 sector buffers, drives 1-4, MEMLO
; base $2680. DOS 1 starts from code in its own boot sector, which ours is not, so it only says on
; the screen that the disk boots no DOS.
        .include "boot_layout.inc"

start   = $0700
        .org    start
        boot_header $00, 1, start, $1300        ; DOS 1 initialises at $1300
        jmp     entry
        .byte   3                       ; +9 sector buffers
        .byte   %00001111               ; +10 drives 1-4
        .byte   0
        .word   $2680                   ; +12 MEMLO base
dossys_flag:
        .byte   0                       ; +14 no DOS.SYS ($FF once it is written)
        .byte   0
        .word   0                       ; +16 its first sector
entry:  no_dos_boot dossys_flag
        end_of_boot_sectors start, 1
