; Boot sectors of our Atari DOS 2.x templates (dos25, dos275, dos275ed): the DOS 2.5 layout
; with its shipped configuration, 3 sector buffers and drives 1-4 and 8 on a MEMLO base of $19CC.
; They load DOS.SYS as DOS 2 does and leave it to the DOS's initialisation at $1540.
        .include "boot_layout.inc"
        .include "boot_dos_sys.inc"

start   = $0700
dossys  = $07CB                         ; where DOS.SYS of DOS 2.x begins
        .org    start
        boot_header $00, 3, start, $1540        ; DOS 2.x initialises at $1540
        jmp     entry
        dos2_configuration 3, %10001111, $19CC, dossys
entry:  dos_sys_loader start, dossys

        ; DOS 2.x tools tell DOS 2.x from the OSS DOSes by the first store of the DOS itself,
        ; STA $24 at sector 2 byte 99 ($07E3), where DOS.SYS begins once loaded.
        .res    $07E3 - *, 0
        .byte   $85, $24
        end_of_boot_sectors start, 3
